#pragma once

class Toolkit;
class SerialPorts;

// The system services a window talks to, one interface per kind; main() hands the real ones,
// a test hands real ones where they can run here and fakes only where they cannot. A test
// that does not reach a service may leave it null.
struct Platform
{
    Toolkit* toolkit = nullptr;
    SerialPorts* serial = nullptr; // makes each window's own serial port object
};
