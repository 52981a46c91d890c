#pragma once
// The presentation kit: everything the screens use to draw and to read keys.
// It holds no state and never touches the application state; every
// operation works on Vorlane::CurrentConsole() / CurrentClock().
#include "console/FormScreen.h"
#include "console/Popups.h"
#include "console/Prompts.h"
#include "console/RowRewrite.h"
#include "console/SafeConsole.h"
#include "console/ScreenFrame.h"
#include "console/SettingsRows.h"
#include "console/StatusScreens.h"
#include "console/WholeScreen.h"
