#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

// Every test binary gets the framework's message thread set-up once.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
