// Starts the layer's GUI once for a test program (include in one source of
// the program). The desktop locale is set to one other than "C" first, so
// that tests see what the start-up does with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/pmgui.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The offscreen screen is a desktop's, large enough for the windows'
    // pictures (its own default, 800 by 800, is smaller than one).
    // The platform reads the file as the GUI starts; each test process has
    // its own.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::filesystem::path config;
    if (!platform || std::string(platform) == "offscreen") {
      config = std::filesystem::temp_directory_path() / ("kvora-tests-screen-" + std::to_string(getpid()) + ".json");
      std::ofstream(config) << "{ \"screens\": [ { \"name\": \"desktop\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                               "\"height\": 1024, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    static int argc = 1;
    static char name[] = "kvora-tests";
    static char* argv[] = {name, nullptr};
    pm::initGui(argc, argv);
    if (!config.empty()) std::filesystem::remove(config);
  }
};

[[maybe_unused]] ::testing::Environment* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
