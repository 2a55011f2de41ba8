// The arguments that an update hands on to the launcher it starts again: the Windows command line after
// the program's name.
#ifdef _WIN32

#include "platform/windows/program_arguments.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(ProgramArguments, WhatFollowsTheProgramsNameAsTheSystemSplitsIt) {
  struct Case {
    std::wstring_view line;
    std::wstring_view arguments;
  } cases[] = {
      {LR"("C:\Program Files\KOVALT ORSKA\KovaltOrska.exe")", L""},
      {LR"("C:\Program Files\KOVALT ORSKA\KovaltOrska.exe"  --profile "Два слова" /x)", LR"(--profile "Два слова" /x)"},
      {LR"(C:\Games\KovaltOrska.exe --profile a)", L"--profile a"},
      {L"KovaltOrska.exe\t\t-v \t", L"-v \t"},
      // A quoted name ends at its quote, even with no blank after it.
      {LR"("C:\a b\KovaltOrska.exe"--flag)", L"--flag"},
      {LR"(C:\a"b c"\KovaltOrska.exe rest)", LR"(c"\KovaltOrska.exe rest)"},
      {LR"("C:\unterminated name)", L""},
      {L"KovaltOrska.exe   ", L""},
      {L"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::windows::arguments_after_program(c.line), c.arguments) << std::wstring(c.line).size();
}

}  // namespace
}  // namespace kovalt

#endif
