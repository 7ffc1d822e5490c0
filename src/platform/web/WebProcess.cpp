// The browser side of the clock and the process: the page's clock and the run's start and end.
#include "platform/web/WebState.h"

#include <emscripten.h>
#include <string>

namespace {
EM_JS(void, EndOfRun, (int code), {
    Module.running = false;
    if (Module.onRunEnd) Module.onRunEnd(code);
});

EM_JS(void, ReportLine, (const char* text, std::size_t length), {
    var line = '';
    for (var i = 0; i < length; ++i) line += String.fromCharCode(HEAPU8[text + i]);
    console.error(line);
});

std::int64_t NowNs() {
    return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}
} // namespace

std::int64_t SysCounterFrequency() { return 1000000000; }
std::int64_t SysCounterNow() { return NowNs(); }
bool SysReadCounter(std::int64_t& value) {
    value = NowNs();
    return true;
}
std::uint32_t SysTickCount() { return static_cast<std::uint32_t>(NowNs() / 1000000); }

void SysProcessStart() {
    // Every result is kept as it is recorded (SysKeepsEveryResult): a tab that closes has
    // nothing left to save, so the page's leaving asks the game nothing.
    EM_ASM({ Module.running = true; });
    // The code's own start (its memory, its files) and the game's are tasks apart.
    YieldToPage();
    MakeFontMask();
}

int SysProcessEnd(int exitCode) {
    EndOfRun(exitCode);
    return exitCode;
}

const char* SysModuleName() {
    return "quorvin.wasm";
}

void SysWriteReport(const char* text, std::size_t length) {
    // One console line each, and all of it, in one line, under the canvas.
    std::string status;
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        if (end > start) {
            ReportLine(text + start, end - start);
            if (!status.empty()) status += ' ';
            status.append(text + start, end - start);
        }
        start = end + 1;
    }
    ShowStatus(status.c_str());
}

std::uint32_t SysProcessId() { return 1; }
bool SysProcessAlive(std::uint32_t id) { return id == 1; }
