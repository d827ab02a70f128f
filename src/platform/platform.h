#pragma once

class Screens;
class Toolkit;
class Processes;
class Printing;
class SerialPorts;

// The system services a window talks to, one interface per kind; main() hands the real ones,
// a test hands real ones where they can run here and fakes only where they cannot. A test
// that does not reach a service may leave it null.
struct Platform
{
    Toolkit* toolkit = nullptr;
    Screens* screens = nullptr;
    Processes* processes = nullptr;
    Printing* printing = nullptr;
    SerialPorts* serial = nullptr; // makes each window's own serial port object
};
