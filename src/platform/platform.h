#pragma once

class Toolkit;

// The system services a window talks to, one interface per kind; main() hands the real ones,
// a test hands real ones where they can run here and fakes only where they cannot.
struct Platform
{
    Toolkit& toolkit;
};
