// Starts the layer's GUI once for a test program (include in one source of
// the program). The desktop locale is set to one other than "C" first, so
// that tests see what the start-up does with it.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/pmgui.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 1);
    static int argc = 1;
    static char name[] = "kvora-tests";
    static char* argv[] = {name, nullptr};
    pm::initGui(argc, argv);
  }
};

[[maybe_unused]] ::testing::Environment* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
