// The test programs' precompiled header: the application's, with GoogleTest.
// QtTest stays out: its headers read which Qt modules a target links, and
// one compiled header serves every test program.
#pragma once

#include "precompiled.h"

#include <gtest/gtest.h>
