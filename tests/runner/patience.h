#pragma once
// How long a runner test waits for what must come (a frame, a process's end)
// before it calls it a hang. The sanitized program on a machine running every
// test at once can take many seconds to load its library and show a frame; a
// wait that is met returns at once, so the bound is generous.
inline constexpr int kRunnerPatienceMs = 60000;
