#pragma once
// Tests that run a copy of tavr_sql from a folder of its own, made once for each test suite.
#include "BatchProgram.h"

#include <gtest/gtest.h>

class ProgramFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        programFolder = new batchprogram::Program;
        ASSERT_TRUE(programFolder->copied());
    }
    static void TearDownTestSuite()
    {
        delete programFolder;
        programFolder = nullptr;
    }

    static inline batchprogram::Program *programFolder = nullptr;
};
