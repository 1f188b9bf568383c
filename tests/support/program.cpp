// Whole-program tests: starting the real binary, waiting for its windows, and typing or clicking
// with xdotool on the test's X display.
#include "program.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Read from the monotonic clock, so a change of the system's date cannot stretch or cut short a
// deadline.
static double nowSeconds(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string programShowPath(void) {
    return PLOVNIK_BINARY;
}

Program programStart(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment, const std::string& directory) {
    Program program;
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/plovnik-test-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        return program;
    program.outputPath = pattern;
    pid_t pid = fork();
    if (pid == 0) {
        // Both streams share one open file and so one write position; errors and normal output
        // land in the order written instead of overwriting each other.
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        // From here on a relative program path is resolved against the new directory. The child
        // leaves with _exit, which does not flush the stdio buffers it copied from the test.
        if (chdir(directory.empty() ? PLOVNIK_SOURCE_DIR : directory.c_str()) != 0)
            _exit(126);
#ifdef PLOVNIK_CHILD_PRELOAD
        putenv(strdup("LD_PRELOAD=" PLOVNIK_CHILD_PRELOAD));
#endif
        // putenv keeps the pointer it is given, hence the copies, which last until execv replaces
        // the process. An entry with a name already set replaces that value.
        for (const std::string& entry : environment)
            putenv(strdup(entry.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails, so a program that cannot be started shows up as exit
        // status 127.
        _exit(127);
    }
    close(fd);
    program.pid = pid;
    return program;
}

ProgramResult programWait(Program& program, double timeoutSeconds) {
    ProgramResult result;
    if (program.pid <= 0)
        return result;
    double deadline = nowSeconds() + timeoutSeconds;
    // When programWaitForWindow has already reaped the process, its saved status is used and the
    // loop is skipped, since a process can be waited for only once.
    int status = program.waitStatus;
    while (!program.ended) {
        pid_t done = waitpid(program.pid, &status, WNOHANG);
        if (done == program.pid)
            break;
        if (nowSeconds() > deadline) {
            kill(program.pid, SIGKILL);
            // This wait blocks until the kill has taken effect, so no zombie stays behind and the
            // program writes nothing more before its output is read.
            waitpid(program.pid, &status, 0);
            result.timedOut = true;
            break;
        }
        usleep(20000);
    }
    // Marks the program as collected: a second call returns a default result at once.
    program.pid = -1;
    if (!result.timedOut && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    std::ifstream in(program.outputPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    unlink(program.outputPath.c_str());
    return result;
}

ProgramResult programRun(const std::string& path, const std::vector<std::string>& args, double timeoutSeconds,
                         const std::vector<std::string>& environment) {
    Program program = programStart(path, args, environment);
    return programWait(program, timeoutSeconds);
}

std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string programWaitForWindow(const std::string& name, double timeoutSeconds, Program* program) {
    double deadline = nowSeconds() + timeoutSeconds;
    while (nowSeconds() < deadline) {
        // The check reaps the process, so its status is kept in program for programWait to report
        // later.
        if (program && program->pid > 0 && !program->ended &&
            waitpid(program->pid, &program->waitStatus, WNOHANG) == program->pid)
            program->ended = true;
        if (program && program->ended)
            return "";
        // The anchors make xdotool's pattern match the whole title. The name is read as a regular
        // expression inside single quotes, so it must not contain a quote.
        std::string ids = shellOutput("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null");
        std::istringstream lines(ids);
        std::string id;
        if (std::getline(lines, id) && !id.empty())
            return id;
        usleep(100000);
    }
    return "";
}

int xdotool(const std::string& arguments) {
    int status = system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool windowGeometry(const std::string& windowId, int* width, int* height) {
    std::string info = shellOutput("xwininfo -id " + windowId + " 2>/dev/null");
    std::istringstream lines(info);
    std::string line;
    bool haveW = false, haveH = false;
    while (std::getline(lines, line)) {
        // The leading blank in the format skips the line's indentation: "  Width: 640" stores 640,
        // while other lines fail to match and leave width alone.
        if (sscanf(line.c_str(), " Width: %d", width) == 1)
            haveW = true;
        if (sscanf(line.c_str(), " Height: %d", height) == 1)
            haveH = true;
    }
    return haveW && haveH;
}

// A window that is already gone makes the request fail; that must not end the test program.
static int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

bool closeWindowAsWindowManager(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The handler applies to the whole process, so the previous one is put back at the end.
    XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    // Base 0 takes the id in decimal or, with 0x in front, in hexadecimal.
    Window window = (Window)strtoul(windowId.c_str(), nullptr, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // Errors arrive asynchronously; syncing brings them in while ignoreXErrors is still installed.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return sent != 0;
}
