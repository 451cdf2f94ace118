// The test programs' main: runs the cases and ends as the programs do, so a
// program that touched the sound server is not aborted after its last case.

#include <gtest/gtest.h>

#include "platform/processend.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kadrin::EndProcess(RUN_ALL_TESTS());
}
