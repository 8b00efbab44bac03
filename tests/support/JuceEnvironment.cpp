/*
 * Registers the framework set-up with the test framework, before any test runs.
 */
#include "TestSupport.h"

// The test framework takes ownership of the environment; the static only forces registration at
// start-up.
static auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
