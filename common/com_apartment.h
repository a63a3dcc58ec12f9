// COM around each use of a COM object, on the thread that uses it.
#pragma once

// Initialises COM for the calling thread (single-threaded apartment); true when this call
// must be matched by UninitializeCom.
bool InitializeCom();
void UninitializeCom();

// Brackets a scope with InitializeCom and UninitializeCom.
class ComScope {
public:
    ComScope() : initialised_(InitializeCom()) {}
    ~ComScope() { if (initialised_) UninitializeCom(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};
