// The test binaries' precompiled headers: the application's, with the test
// frameworks.
#pragma once

#include "precompiled.h"

#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QSignalSpy>
#include <QTest>
#endif
