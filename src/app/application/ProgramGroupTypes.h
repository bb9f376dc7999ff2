#pragma once
// The group classes the program makes its groups of: the model's own and the special groups built
// so far, in the group-type registry. The program calls it at start, and so does every test that
// runs the frame against a relay as the program does.

void RegisterProgramGroupTypes();
