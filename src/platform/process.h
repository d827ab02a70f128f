#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// One started command: the read end of the pipe that carries its standard output and standard
// error. Destroying it closes the read end and reaps the child, now or once it has ended, so no
// zombie stays behind; the child itself is ended only by end().
class RunningCommand
{
public:
    virtual ~RunningCommand() = default;

    enum class Read
    {
        Data,
        Waiting,
        Ended
    };
    // Reads what is there now, without waiting. Data: bytes holds 1 to maxBytes bytes. Waiting:
    // nothing yet. Ended: the pipe has no writer left, or the read failed.
    virtual Read read(QByteArray& bytes, int maxBytes) = 0;

    // The read end, for the event loop to watch: readable means output or its end.
    virtual int descriptor() const = 0;

    virtual qint64 pid() const = 0;

    // Ends the command and every process it started (they share its process group); the
    // output then ends too.
    virtual void end() = 0;
};

// Starts commands through the command interpreter.
class Processes
{
public:
    virtual ~Processes() = default;

    enum class Failure
    {
        None,
        Pipe,
        Start
    };
    struct Started
    {
        std::unique_ptr<RunningCommand> command; // set when failure is None
        Failure failure = Failure::None;
        int error = 0; // the system's error number of the call that failed
    };

    // Runs the one command through the interpreter, with standard input empty and standard
    // output and standard error both on one pipe. A failure leaves no descriptor open.
    virtual Started start(const QString& command) = 0;
};
