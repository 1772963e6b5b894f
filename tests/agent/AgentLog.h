#pragma once
// The agent log of one test, in a folder of its own: the log is switched on for the
// test's lifetime and its lines are read back without time, thread and indentation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/DebugLog.h"

class AgentLog {
 public:
  AgentLog() {
    folder_ = std::filesystem::temp_directory_path() /
              ("agent_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    stub::ConfigureAgentLog({true, (folder_ / "X_AppUpdate.exe").string(), stub::kRunningAgentLogIndent});
  }
  ~AgentLog() {
    stub::ConfigureAgentLog({});
    std::filesystem::remove_all(folder_);
  }
  // The texts of the log lines, without time, thread and indentation.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    std::ifstream in(folder_ / "X_AppUpdate.log", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      texts.push_back(line.size() > 26 ? line.substr(26) : std::string());
    }
    return texts;
  }
  std::vector<std::string> Containing(const std::string& fragment) const {
    std::vector<std::string> out;
    for (const std::string& t : Texts())
      if (t.find(fragment) != std::string::npos) out.push_back(t);
    return out;
  }

 private:
  std::filesystem::path folder_;
};
