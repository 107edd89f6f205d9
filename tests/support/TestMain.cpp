/*
 * Sets up the test program: starts gtest, COM and the common control classes the forms use, makes
 * the test root folder, then runs every test.
 */
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  testing_support::MakeDirs(testing_support::TestRoot());
  int r = RUN_ALL_TESTS();
  CoUninitialize();
  return r;
}
