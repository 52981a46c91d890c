#pragma once
// A terminal console's two descriptors as pipes: what a test types goes in
// at one end, and what the console sends can be read back at the other
// (without blocking). The size of such a "terminal" defaults to 80x25.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

class PipeTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe2(output_, O_NONBLOCK), 0);
  }
  void TearDown() override {
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) ::close(fd);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything sent so far.
  std::string Sent() {
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(output_[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  int input_[2];
  int output_[2];
};

}  // namespace TestSupport
