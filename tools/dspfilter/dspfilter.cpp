// dspfilter: filters a WAV file through the Winamp DSP library the way the
// player runs it: load the library, take the header and module 0, give it a
// hidden main window, Init, ModifySamples from a playback thread in
// player-sized calls while the window thread runs its messages, Config, Quit,
// unload. With --band it first moves the editor's sliders to the band with
// mouse input, as a person would.
//
//   dspfilter [--band LOW-HIGH] [--output OUT.wav] [--library LIB]
//             [--chunk FRAMES] [--seconds S] [--picture FILE] [IN.wav]
//
// Without IN.wav it filters a logarithmic sweep of --seconds (default 4) at
// 44.1 kHz, 16-bit stereo. The output goes to OUT.wav (default: IN's name
// with "-vornel", or vornel-sweep.wav). The picture of the tool window is a
// PNG on Linux and a BMP on Windows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/dspfilter/WavFile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include "winamp/library/DSPVornelDisplay.h"
#endif

#if defined(__i386__)
#define PLAYER_CDECL __attribute__((__cdecl__))
#else
#define PLAYER_CDECL
#endif

namespace {

// The player's side of the DSP interface (the library defines the same records).
struct DspModule;
struct DspHeader {
  std::int32_t version;
  const char* description;
  DspModule*(PLAYER_CDECL* getModule)(std::int32_t);
};
struct DspModule {
  const char* description;
  void* hwndParent;
  void* hDllInstance;
  void(PLAYER_CDECL* Config)(DspModule*);
  std::int32_t(PLAYER_CDECL* Init)(DspModule*);
  std::int32_t(PLAYER_CDECL* ModifySamples)(DspModule*, void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
  void(PLAYER_CDECL* Quit)(DspModule*);
  void* userData;
};
using GetHeaderProc = DspHeader*(PLAYER_CDECL*)();

// The editor's range bar, in the editor's client coordinates: the bar's
// left edge and width, a row inside it, and the rule that turns a place on
// the bar into a frequency (20 Hz at the left end, 22050 Hz at the right).
constexpr int kBarLeft = 20, kBarWidth = 259, kBarRow = 126 + 13;
constexpr double kOctaves = 10.10656299;  // log2(22050 / 20)
int BarPlaceOf(double hz) {
  const double p = std::log2(hz / 20.0) / kOctaves;
  return static_cast<int>(std::nearbyint(std::clamp(p, 0.0, 1.0) * kBarWidth));
}
double FrequencyAt(int place) { return 20.0 * std::exp2(kOctaves * place / double(kBarWidth)); }
// Where the sliders sit on the bar after the player starts the effect
// ("No Filter": 20 Hz and 22050 Hz): their left edges, which is where a
// press picks each of them.
constexpr int kLowStart = 12, kHighStart = 267;

// ---------------------------------------------------------------- the window system

#if defined(_WIN32)
using Window = HWND;

LRESULT CALLBACK PlayerWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

Window CreateOwner() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlayerWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DspFilterPlayer";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "DspFilterPlayer", "Player", WS_OVERLAPPEDWINDOW, 0, 0, 275, 116, nullptr, nullptr,
                         wc.hInstance, nullptr);
}
void DestroyOwner(Window w) { DestroyWindow(w); }

// Runs the thread's messages, for about Milliseconds.
void Pump(unsigned milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (milliseconds) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
}

struct FindOwned {
  Window owner;
  Window found;
};
BOOL CALLBACK FindOwnedProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindOwned*>(lp);
  if (GetWindow(w, GW_OWNER) == f->owner) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}
Window ToolWindow(Window owner) {
  FindOwned f{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}
std::string TextOf(Window w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}
bool ClientSizeOf(Window w, int& width, int& height) {
  RECT r;
  if (!GetClientRect(w, &r)) return false;
  width = r.right - r.left;
  height = r.bottom - r.top;
  return true;
}
// The deepest visible child window under a point of Top's client area, and
// the point in its own client coordinates.
Window WindowAt(Window top, POINT& pt) {
  Window w = top;
  for (;;) {
    HWND child = ChildWindowFromPointEx(w, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!child || child == w) return w;
    MapWindowPoints(w, child, &pt, 1);
    w = child;
  }
}
void Mouse(Window top, int action, int x, int y) {
  POINT pt{x, y};
  const Window target = WindowAt(top, pt);
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  const UINT message = action == 0 ? WM_LBUTTONDOWN : action == 1 ? WM_MOUSEMOVE : WM_LBUTTONUP;
  SendMessageA(target, message, action == 2 ? 0 : MK_LBUTTON, at);
}
// The window as it is on the screen, as a 24-bit BMP.
bool SavePicture(Window w, const std::string& file) {
  RECT r;
  if (!GetWindowRect(w, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(stride * height);
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof info.bmiHeader;
  fh.bfSize = fh.bfOffBits + dataBytes;
  bool ok = false;
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, dataBytes, 1, f) == 1;
    ok = std::fclose(f) == 0 && ok;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}
#else
using Window = TVornelWindow;
const TVornelHeadlessDisplay* gDisplay = nullptr;

Window CreateOwner() { return gDisplay->CreateOwnerWindow("Player", 275, 116); }
void DestroyOwner(Window w) { gDisplay->DestroyWindow(w); }
// The headless timers run on the display's clock: Milliseconds pass at once.
void Pump(unsigned milliseconds) { gDisplay->ProcessMessages(milliseconds); }
Window ToolWindow(Window owner) {
  std::vector<TVornelWindow> windows(64);
  const int n = std::min<int>(gDisplay->Windows(nullptr, windows.data(), 64), 64);
  for (int i = 0; i < n; ++i)
    if (gDisplay->Owner(windows[i]) == owner) return windows[i];
  return nullptr;
}
std::string TextOf(Window w) {
  char text[256] = {};
  gDisplay->Text(w, text, sizeof text);
  return text;
}
bool ClientSizeOf(Window w, int& width, int& height) {
  int bounds[4], client[2];
  if (gDisplay->Geometry(w, bounds, client) < 0) return false;
  width = client[0];
  height = client[1];
  return true;
}
// The deepest visible child window under a point, and the point in it.
Window WindowAt(Window top, int& x, int& y) {
  Window w = top;
  for (bool descended = true; descended;) {
    descended = false;
    std::vector<TVornelWindow> children(64);
    const int n = std::min<int>(gDisplay->Windows(w, children.data(), 64), 64);
    for (int i = n - 1; i >= 0; --i) {  // topmost first
      int bounds[4], client[2];
      if (gDisplay->Geometry(children[i], bounds, client) != 1) continue;
      if (x >= bounds[0] && x < bounds[2] && y >= bounds[1] && y < bounds[3]) {
        x -= bounds[0];
        y -= bounds[1];
        w = children[i];
        descended = true;
        break;
      }
    }
  }
  return w;
}
void Mouse(Window top, int action, int x, int y) {
  const Window target = WindowAt(top, x, y);
  gDisplay->SendMouse(target, action, 0, action == 2 ? 0 : 8 /* left button held */, x, y);
}
bool SavePicture(Window w, const std::string& file) { return gDisplay->SavePicture(w, file.c_str()) == 0; }
#endif

// ---------------------------------------------------------------- the library

struct Library {
  void* handle = nullptr;
  DspHeader* header = nullptr;

  explicit Library(const std::string& path) {
#if defined(_WIN32)
    HMODULE m = LoadLibraryA(path.c_str());
    if (!m) throw std::runtime_error("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
    handle = m;
    auto get = reinterpret_cast<GetHeaderProc>(reinterpret_cast<void*>(GetProcAddress(m, "winampDSPGetHeader2")));
#else
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    auto get = reinterpret_cast<GetHeaderProc>(dlsym(handle, "winampDSPGetHeader2"));
    gDisplay = reinterpret_cast<const TVornelHeadlessDisplay* (*)()>(dlsym(handle, "vornelHeadlessDisplay"))
                   ? reinterpret_cast<const TVornelHeadlessDisplay* (*)()>(dlsym(handle, "vornelHeadlessDisplay"))()
                   : nullptr;
    if (!gDisplay || gDisplay->Version != 1) throw std::runtime_error(path + " has no headless display");
#endif
    if (!get) throw std::runtime_error(path + " exports no winampDSPGetHeader2: not a DSP plug-in");
    header = get();
    if (!header) throw std::runtime_error(path + ": winampDSPGetHeader2 answered no header");
  }
  ~Library() {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
  }
};

std::string ExecutableFolder(const char* argv0) {
#if defined(_WIN32)
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
#else
  std::string p;
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  p = n > 0 ? std::string(buffer, std::size_t(n)) : std::string(argv0);
#endif
  const std::size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

bool FileExists(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

struct Options {
  std::string input, output, library, picture;
  double low = 0, high = 0;
  bool band = false;
  int chunk = 576;
  double seconds = 4.0;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr,
               "dspfilter: %s\n"
               "usage: dspfilter [--band LOW-HIGH] [--output OUT.wav] [--library LIB] [--chunk FRAMES]\n"
               "                 [--seconds S] [--picture FILE] [IN.wav]\n",
               problem.c_str());
  std::exit(2);
}

double ParseNumber(const std::string& text, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v)) Usage(std::string("bad ") + what + ": " + text);
  return v;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--band") {
      const std::string b = value();
      const std::size_t dash = b.find('-', 1);
      if (dash == std::string::npos) Usage("--band takes LOW-HIGH in Hz, for example 300-3400");
      o.low = ParseNumber(b.substr(0, dash), "low frequency");
      o.high = ParseNumber(b.substr(dash + 1), "high frequency");
      if (o.low < 20 || o.high < 20 || o.low > 22050 || o.high > 22050) Usage("the band's edges lie in 20..22050 Hz");
      o.band = true;
    } else if (a == "--output" || a == "-o") {
      o.output = value();
    } else if (a == "--library") {
      o.library = value();
    } else if (a == "--picture") {
      o.picture = value();
    } else if (a == "--chunk") {
      o.chunk = static_cast<int>(ParseNumber(value(), "chunk"));
      if (o.chunk < 1 || o.chunk > 65536) Usage("--chunk takes 1..65536 frames");
    } else if (a == "--seconds") {
      o.seconds = ParseNumber(value(), "seconds");
      if (o.seconds <= 0 || o.seconds > 600) Usage("--seconds takes a length up to 600");
    } else if (a == "--help" || a == "-h") {
      Usage("filters a WAV file through the Winamp DSP library");
    } else if (!a.empty() && a[0] == '-') {
      Usage("unknown option " + a);
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      Usage("only one input file");
    }
  }
  return o;
}

// The delay at which the output best matches the input (channel 0): the
// lag of the largest cross-correlation over the output's loudest stretch.
long MeasureLatency(const vornel::TWavAudio& in, const vornel::TWavAudio& out) {
  const int bytes = in.BitsPerSample / 8, stride = in.BytesPerFrame();
  auto sample = [&](const vornel::TWavAudio& a, std::int64_t i) -> double {
    const std::uint8_t* p = a.Data.data() + i * stride;
    if (bytes == 1) return p[0] - 128.0;
    if (bytes == 2) return static_cast<std::int16_t>(p[0] | p[1] << 8);
    return static_cast<std::int8_t>(p[2]) * 65536.0 + p[1] * 256.0 + p[0];
  };
  const std::int64_t frames = in.Frames(), maxLag = 8192, span = 8192;
  if (frames < maxLag + span) return -1;
  // The loudest stretch of the output: where the filter lets the input through.
  std::int64_t start = maxLag;
  double loudest = -1;
  for (std::int64_t at = maxLag; at + span <= frames; at += span / 2) {
    double energy = 0;
    for (std::int64_t i = at; i < at + span; i += 4) energy += sample(out, i) * sample(out, i);
    if (energy > loudest) loudest = energy, start = at;
  }
  std::vector<double> x(static_cast<std::size_t>(span + maxLag)), y(static_cast<std::size_t>(span));
  for (std::int64_t i = 0; i < span + maxLag; ++i) x[std::size_t(i)] = sample(in, start - maxLag + i);
  for (std::int64_t i = 0; i < span; ++i) y[std::size_t(i)] = sample(out, start + i);
  long best = -1;
  double bestValue = 0;
  // Normalised by the energy of the input stretch it is matched with, so
  // the largest value is where the two are most alike (Cauchy-Schwarz), not
  // where the input happens to be loudest.
  for (std::int64_t lag = 0; lag <= maxLag; ++lag) {
    double r = 0, energy = 0;
    const double* xs = x.data() + (maxLag - lag);
    for (std::int64_t i = 0; i < span; ++i) {
      r += y[std::size_t(i)] * xs[i];
      energy += xs[i] * xs[i];
    }
    if (energy > 0 && r / std::sqrt(energy) > bestValue) bestValue = r / std::sqrt(energy), best = static_cast<long>(lag);
  }
  return best;
}

// Presses a slider where it sits (within the bar, which takes the mouse;
// the high slider starts beyond its right end) and drags it to Place on the
// bar; answers the place it was left at.
int DragSlider(Window tool, int from, int place) {
  from = std::clamp(from, 0, kBarWidth - 1);
  Mouse(tool, 0, kBarLeft + from, kBarRow);
  Pump(10);
  const int step = place > from ? 4 : -4;
  for (int x = from; (step > 0 ? x < place : x > place); x += step) {
    Mouse(tool, 1, kBarLeft + x, kBarRow);
    Pump(0);
  }
  Mouse(tool, 1, kBarLeft + place, kBarRow);
  Mouse(tool, 2, kBarLeft + place, kBarRow);
  Pump(60);
  return place;
}

int Run(const Options& o, const char* argv0) {
  vornel::TWavAudio input =
      o.input.empty() ? vornel::MakeSweep(44100, 2, 16, o.seconds, 20.0, 20000.0) : vornel::ReadWavFile(o.input);
  std::string output = o.output;
  if (output.empty()) {
    if (o.input.empty()) {
      output = "vornel-sweep.wav";
    } else {
      const std::size_t dot = o.input.find_last_of('.');
      output = (dot == std::string::npos ? o.input : o.input.substr(0, dot)) + "-vornel.wav";
    }
  }
  std::string libraryPath = o.library;
  if (libraryPath.empty()) {
#if defined(_WIN32)
    libraryPath = ExecutableFolder(argv0) + "\\dsp_vornel.dll";
#else
    libraryPath = ExecutableFolder(argv0) + "/dsp_vornel.so";
#endif
  }
  if (!FileExists(libraryPath)) throw std::runtime_error("no library at " + libraryPath + " (use --library)");

  Library library(libraryPath);
  DspModule* module = library.header->getModule(0);
  if (!module) throw std::runtime_error("the header has no module 0");
  std::printf("library: %s\nplug-in: %s\n", libraryPath.c_str(), library.header->description);

  const Window owner = CreateOwner();
  module->hwndParent = owner;
  module->hDllInstance = library.handle;
  if (module->Init(module) != 0) throw std::runtime_error("the module's Init failed");
  Pump(100);
  const Window tool = ToolWindow(owner);
  int clientWidth = 0, clientHeight = 0;
  if (tool) ClientSizeOf(tool, clientWidth, clientHeight);
  std::printf("window: \"%s\", client %d x %d\n", tool ? TextOf(tool).c_str() : "(none)", clientWidth, clientHeight);

  if (o.band || !o.picture.empty()) {
    module->Config(module);  // the user opens the settings: the window shows
    Pump(100);
  }
  if (o.band) {
    if (!tool) throw std::runtime_error("no tool window to move the sliders in");
    const int low = DragSlider(tool, kLowStart, BarPlaceOf(o.low));
    const int high = DragSlider(tool, kHighStart, BarPlaceOf(o.high));
    Pump(200);
    std::printf("band: sliders moved to %.5g Hz - %.5g Hz (asked for %.5g - %.5g)\n", FrequencyAt(low),
                FrequencyAt(high), o.low, o.high);
  }

  // The playback thread hands the player's blocks over while this thread,
  // the window thread, keeps running its messages.
  vornel::TWavAudio result = input;
  std::atomic<bool> done{false};
  const std::int64_t frames = result.Frames();
  std::thread playback([&] {
    const int frameBytes = result.BytesPerFrame();
    for (std::int64_t at = 0; at < frames; at += o.chunk) {
      const int n = static_cast<int>(std::min<std::int64_t>(o.chunk, frames - at));
      const int got = module->ModifySamples(module, result.Data.data() + at * frameBytes, n, result.BitsPerSample,
                                            result.Channels, result.SampleRate);
      if (got != n) std::fprintf(stderr, "ModifySamples handed back %d of %d frames\n", got, n);
    }
    done = true;
  });
  while (!done) {
    Pump(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  playback.join();
  Pump(100);

  if (!o.picture.empty()) {
    if (tool && SavePicture(tool, o.picture))
      std::printf("picture: %s\n", o.picture.c_str());
    else
      std::fprintf(stderr, "could not write the picture %s\n", o.picture.c_str());
  }
  module->Quit(module);
  DestroyOwner(owner);

  vornel::WriteWavFile(output, result);
  const long latency = MeasureLatency(input, result);
  std::printf("audio: %lld frames, %d Hz, %d channels, %d bits, in calls of %d frames\n",
              static_cast<long long>(frames), result.SampleRate, result.Channels, result.BitsPerSample, o.chunk);
  if (latency >= 0)
    std::printf("latency: %ld frames (measured)\n", latency);
  else
    std::printf("latency: not measured (input too short)\n");
  std::printf("output: %s\n", output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  try {
    return Run(options, argv[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dspfilter: %s\n", e.what());
    return 1;
  }
}
