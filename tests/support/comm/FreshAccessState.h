#pragma once
// The program-wide access state (level, passwords, the password item) as a new program has it,
// from where this object is made until it goes: a test that logs in leaves nothing behind.

class FreshAccessState {
public:
    FreshAccessState();
    ~FreshAccessState();
    FreshAccessState(const FreshAccessState&) = delete;
    FreshAccessState& operator=(const FreshAccessState&) = delete;
};
