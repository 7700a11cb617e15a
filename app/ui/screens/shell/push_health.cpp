/*
 * Awaits the stored prompt when one is set and otherwise completes at once.
 */
#include "ui/screens/shell/push_health.h"

namespace push_health {
namespace {

Prompt& standIn()
{
    static Prompt prompt;
    return prompt;
}

} // namespace

QCoro::Task<> maybeShowReliabilityPrompt()
{
    if (standIn()) {
        // The copy keeps the callable alive during the wait, even if setPrompt() replaces it.
        const Prompt prompt = standIn();
        co_await prompt();
    }
}

void setPrompt(Prompt prompt) { standIn() = std::move(prompt); }

} // namespace push_health
