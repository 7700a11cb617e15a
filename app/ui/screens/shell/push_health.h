#pragma once
// The home shell's hook, after its first frame, for asking the user to let
// notifications through where the system could hold them back. The desktop
// delivers the program's own pop-ups as they come, so there is nothing to
// ask: the hook completes at once. The shell still awaits it before it
// routes a pending open, so that such a question would come first.
#include <QCoroTask>

#include <functional>

namespace push_health {

QCoro::Task<> maybeShowReliabilityPrompt();

// Stands in for the prompt (tests); an empty function restores it.
using Prompt = std::function<QCoro::Task<>()>;
void setPrompt(Prompt prompt);

} // namespace push_health
