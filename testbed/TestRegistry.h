// The ordered list of scenes the testbed offers.
#ifndef TESTBED_TEST_REGISTRY_H
#define TESTBED_TEST_REGISTRY_H

#include "common/pvSettings.h"

class Test;

/// Makes a new scene instance; the caller owns it.
typedef Test* TestCreateFcn();

/// One row of the scene list: its title and its factory.
struct TestEntry {
    const char* name;
    TestCreateFcn* createFcn;
};

/// The scene list in display order, closed by a row whose name and factory are both null.
extern TestEntry g_testEntries[];

/// Number of rows before the first one without a factory.
int32 CountTestEntries(const TestEntry* entries);

/// Index of the first row titled exactly title (before the terminating row); -1 when none.
int32 FindTestEntry(const TestEntry* entries, const char* title);

#endif
