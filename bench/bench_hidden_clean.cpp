// An unattended unnecessary-files clean, program start included: the real
// sweepora.exe -h with only "Unnecessary files" ticked over a drive holding
// 100,000 (then 400,000) files of which every third matches, against
// bench_bare_clean.exe, a program doing a bare FindFirstFileExW walk with
// DeleteFileW of the matching names over the same drive. Also the program's
// start alone (sweepora.exe -h with nothing ticked) against bench_trivial.exe,
// a windowed program that ends at once.
//
// Every run is a whole process started from the host side by a small Python
// helper, which takes its wall time and the CPU time of the process and of
// the prefix's wineserver (where Wine does much of a request's work). The tree
// and each round's matches are made natively by the same helper, outside
// Wine and outside the timing: files written through Wine just before a run
// slow the deletes that follow, ours and the bare ones alike, and would hide
// the difference. The helper also counts what a clean left: a round whose
// clean left a match, or took a file that did not match, is reported.
// Paired rounds, the order rotated each round; per-round ratios with the
// median, min and max. Asserts nothing.
//
//   bench_hidden_clean.exe [files[,files...] [rounds [build folder]]]
//
// The program and its data files come from the build folder above the bench's
// own folder. A folder given third is another build (a Windows path), run in
// the same rounds, so two builds are compared pair by pair.
//
// The drive is X:, a link in the prefix's dosdevices folder to a folder this
// bench makes under C:\ (made and removed by the bench with the host's ln/rm).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "WineUnix.h"

namespace {
using bench::Median;
using bench::PrintRatios;
using wine_unix::RunHostProgram;
using wine_unix::UnixName;

// The host side's helper: "tree ROOT FILES all|matches" makes the files (the
// folders too), "count ROOT FILES OUT" writes how many matches and other files
// there are, "run OUT DIR EXE ARGS..." runs a Windows program through wine and
// writes "wall cpu servercpu maxrss-kB exitcode". Each writes OUT (or
// ROOT/.done) last, through a rename, so the bench sees a whole answer.
constexpr char kHelper[] = R"PY(import os, sys, time
TOPS, SUBS = 20, 24
def folders(root):
    out = []
    for t in range(TOPS):
        top = os.path.join(root, 'top%d' % t)
        out.append(top)
        out.extend(os.path.join(top, 'sub%d' % s) for s in range(SUBS))
    return out
def name(i):
    return 'file%d%s' % (i, '.tmp' if i % 3 == 0 else '.dat')
def answer(path, text):
    with open(path + '.part', 'w') as f:
        f.write(text)
    os.rename(path + '.part', path)
def server_cpu():
    # The wineserver of this prefix works in a folder named after the prefix's device and inode.
    st = os.stat(os.environ['WINEPREFIX'])
    want = 'server-%x-%x' % (st.st_dev, st.st_ino)
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            if os.path.basename(os.readlink('/proc/%s/cwd' % pid)) != want:
                continue
            with open('/proc/%s/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
        except OSError:
            pass
    return 0.0
cmd = sys.argv[1]
if cmd == 'tree':
    root, files, which = sys.argv[2], int(sys.argv[3]), sys.argv[4]
    fs = folders(root)
    for f in fs:
        os.makedirs(f, exist_ok=True)
    for i in range(files):
        if which == 'matches' and i % 3:
            continue
        with open(os.path.join(fs[i % len(fs)], name(i)), 'wb') as f:
            f.write(b'junk')
    answer(os.path.join(root, '.done'), 'ok')
elif cmd == 'count':
    root, files, out = sys.argv[2], int(sys.argv[3]), sys.argv[4]
    matches = others = 0
    for f in folders(root):
        for n in os.listdir(f):
            if n.endswith('.tmp'):
                matches += 1
            elif n.endswith('.dat'):
                others += 1
    answer(out, '%d %d' % (matches, others))
elif cmd == 'run':
    out, folder, args = sys.argv[2], sys.argv[3], sys.argv[4:]
    os.chdir(folder)
    before = server_cpu()
    null = os.open(os.devnull, os.O_RDWR)
    t = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execvp('wine', ['wine'] + args)
    _, status, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - t
    server = server_cpu() - before
    answer(out, '%.6f %.6f %.6f %d %d' % (wall, ru.ru_utime + ru.ru_stime, server, ru.ru_maxrss,
                                         os.waitstatus_to_exitcode(status)))
)PY";

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD w = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(h);
}

std::string ReadText(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  char buf[512];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf - 1, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

class Host {
 public:
  explicit Host(std::wstring base) : base_(std::move(base)) {
    WriteText(base_ + L"helper.py", kHelper);
    helper_ = UnixName(base_ + L"helper.py");
  }

  // Runs the helper with `args` and waits for its answer file; returns its text.
  std::string Ask(const std::string& args, const std::wstring& answer) {
    DeleteFileW(answer.c_str());
    if (!RunHostProgram(L"\\\\?\\unix\\usr\\bin\\python3", helper_ + " " + args)) {
      std::printf("cannot start the host's python3\n");
      std::exit(1);
    }
    // Polled slowly: the bench's own requests should not load the wineserver
    // while a timed run goes on.
    for (int waited = 0; GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20) {
      if (waited > 30 * 60 * 1000) {
        std::printf("the host helper gave no answer (%s)\n", args.c_str());
        std::exit(1);
      }
      Sleep(20);
    }
    std::string text = ReadText(answer);
    DeleteFileW(answer.c_str());
    return text;
  }

  void MakeTree(const std::wstring& root, int files, bool matchesOnly) {
    Ask("tree " + UnixName(root) + " " + std::to_string(files) + (matchesOnly ? " matches" : " all"), root + L".done");
  }

  // How many matches and other files the tree holds now.
  std::pair<long, long> Count(const std::wstring& root, int files) {
    std::wstring out = base_ + L"count.txt";
    std::string text = Ask("count " + UnixName(root) + " " + std::to_string(files) + " " + UnixName(out), out);
    long m = -1, o = -1;
    std::sscanf(text.c_str(), "%ld %ld", &m, &o);
    return {m, o};
  }

  struct Run {
    double wall = 0, cpu = 0, server = 0;
    long maxRssKb = 0;
    int exitCode = -1;
  };
  Run Start(const std::wstring& folder, const std::wstring& exe, const std::string& args) {
    std::wstring out = base_ + L"run.txt";
    std::string text =
        Ask("run " + UnixName(out) + " " + UnixName(folder) + " " + Narrow(exe) + (args.empty() ? "" : " " + args), out);
    Run r;
    std::sscanf(text.c_str(), "%lf %lf %lf %ld %d", &r.wall, &r.cpu, &r.server, &r.maxRssKb, &r.exitCode);
    return r;
  }

 private:
  std::wstring base_;
  std::string helper_;
};

std::string States(int tickedPosition) {
  std::string s;
  for (int pos = 1; pos <= 30; ++pos) s += std::string(pos > 1 ? "," : "") + (pos == tickedPosition ? "1" : "0");
  return s + "\r\n";
}

std::vector<int> Sizes(const char* arg) {
  std::vector<int> out;
  for (const char* p = arg; *p;) {
    out.push_back(std::atoi(p));
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](int n) { return n < 3; }), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // A hidden window keeps this bench on the desktop, so the platform's desktop
  // process stays up between the runs, as it does for a person at a desktop;
  // otherwise each start of the program would pay for starting it again.
  HWND desktopHold = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const std::vector<int> sizes = Sizes(argc > 1 ? argv[1] : "100000,400000");
  const int rounds = std::max(bench::kMinRounds, argc > 2 ? std::atoi(argv[2]) : bench::kMinRounds);

  wchar_t selfPath[MAX_PATH];
  GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  std::wstring benchDir = selfPath;
  if (benchDir.rfind(L"unix\\", 0) == 0) benchDir = L"\\\\?\\" + benchDir;  // a host path under Wine
  benchDir.resize(benchDir.find_last_of(L'\\') + 1);  // .../build/bench/
  std::wstring buildDir = benchDir.substr(0, benchDir.size() - 1);
  buildDir.resize(buildDir.find_last_of(L'\\') + 1);

  const std::wstring base = L"C:\\swbench_hidden\\";
  const std::wstring prog = base + L"prog\\";
  const std::wstring driveFolder = base + L"drive";
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW(prog.c_str(), nullptr);
  CreateDirectoryW(driveFolder.c_str(), nullptr);
  const wchar_t* const kProgramFiles[] = {L"sweepora.exe", L"DefUNFI.txt", L"DefIE.txt", L"DefIFI.txt", L"tips.txt"};
  for (const wchar_t* f : kProgramFiles) CopyFileW((buildDir + f).c_str(), (prog + f).c_str(), FALSE);
  for (const wchar_t* f : {L"bench_trivial.exe", L"bench_bare_clean.exe"})
    CopyFileW((benchDir + f).c_str(), (base + f).c_str(), FALSE);
  const std::wstring otherProg = base + L"other\\";
  const bool other = argc > 3;
  if (other) {
    std::wstring otherBuild(argv[3], argv[3] + std::strlen(argv[3]));
    if (otherBuild.back() != L'\\') otherBuild.push_back(L'\\');
    CreateDirectoryW(otherProg.c_str(), nullptr);
    for (const wchar_t* f : kProgramFiles) CopyFileW((otherBuild + f).c_str(), (otherProg + f).c_str(), FALSE);
  }
  const std::wstring exe = prog + L"sweepora.exe";
  for (const std::wstring& f : {exe, base + L"bench_trivial.exe", base + L"bench_bare_clean.exe"}) {
    if (GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::printf("missing %ls (build the program and the bench targets)\n", f.c_str());
      return 1;
    }
  }
  // Drive X: is the bench's folder.
  std::string dosdevices = UnixName(L"C:\\");
  if (dosdevices.empty()) {
    std::printf("this bench needs Wine (it maps a drive through the prefix's dosdevices)\n");
    return 1;
  }
  while (!dosdevices.empty() && dosdevices.back() == '/') dosdevices.pop_back();
  dosdevices = dosdevices.substr(0, dosdevices.find_last_of('/')) + "/x:";  // C:\ is ".../dosdevices/c:"
  RunHostProgram(L"\\\\?\\unix\\bin\\ln", "-sfn " + UnixName(driveFolder) + " " + dosdevices);
  const std::wstring root = L"X:\\";
  for (int i = 0; i < 100 && GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);

  Host host(base);
  for (const std::wstring& folder : {prog, otherProg}) {
    if (folder == otherProg && !other) continue;
    WriteText(folder + L"srch.txt", "X: Hard drive\r\n");
    WriteText(folder + L"settings.ini", "[General]\r\nDelMethod=D\r\n");
  }
  if (other) WriteText(otherProg + L"chkItems.txt", States(7));  // the other build runs "Unnecessary files" only

  std::printf("machine load when the bench started: ");
  {
    std::string load = ReadText(L"\\\\?\\unix\\proc\\loadavg");
    std::printf("%s", load.empty() ? "unknown\n" : load.c_str());
  }

  for (const int files : sizes) {
    const long matches = (files + 2) / 3, others = files - matches;
    // A larger tree holds the smaller one's files under the same names: it is made over it.
    double t0 = bench::Now();
    host.MakeTree(driveFolder + L"\\", files, false);
    auto made = host.Count(driveFolder + L"\\", files);
    std::printf("\ntree: %ld matches and %ld other files in 500 folders on X:, made natively in %.1f s\n",
                made.first, made.second, bench::Now() - t0);
    std::fflush(stdout);

    std::vector<double> cleanWall, cleanCpu, cleanAll, startRatio, startExtra, otherRatio;
    std::vector<double> oursS, bareS, startS, trivialS;
    long peakClean = 0, peakStart = 0;
    bool faults = false;
    auto clean = [&](const std::wstring& folder, const std::wstring& program, const std::string& args,
                     const char* who, int round) {
      host.MakeTree(driveFolder + L"\\", files, true);  // the matches again, natively
      Host::Run r = host.Start(folder, program, args);
      auto left = host.Count(driveFolder + L"\\", files);
      if (left.first != 0 || left.second != others || r.exitCode != 0) {
        std::printf("  round %d: %s left %ld matches and %ld of %ld other files (exit %d)\n", round, who, left.first,
                    left.second, others, r.exitCode);
        faults = true;
      }
      return r;
    };
    for (int round = 0; round < rounds; ++round) {
      Host::Run o, b, s, t, x;
      const int variants = other ? 5 : 4;
      for (int turn = 0; turn < variants; ++turn) {
        switch (bench::Rotated(round, turn, variants)) {
          case 0:
            WriteText(prog + L"chkItems.txt", States(7));  // "Unnecessary files" only
            o = clean(prog, exe, "-h", "the hidden clean", round);
            break;
          case 1:
            b = clean(base, base + L"bench_bare_clean.exe", "X:\\", "the bare clean", round);
            break;
          case 2:
            WriteText(prog + L"chkItems.txt", States(0));  // nothing ticked: start and end alone
            s = host.Start(prog, exe, "-h");
            break;
          case 3:
            t = host.Start(base, base + L"bench_trivial.exe", "");
            break;
          case 4:
            x = clean(otherProg, otherProg + L"sweepora.exe", "-h", "the other build", round);
            break;
        }
      }
      if (s.exitCode != 0 || t.exitCode != 0) {
        std::printf("  round %d: the start ended with %d, the trivial exe with %d\n", round, s.exitCode, t.exitCode);
        faults = true;
      }
      cleanWall.push_back(o.wall / b.wall);
      cleanCpu.push_back(o.cpu / b.cpu);
      cleanAll.push_back((o.cpu + o.server) / (b.cpu + b.server));
      startRatio.push_back(s.wall / t.wall);
      startExtra.push_back(s.wall - t.wall);
      oursS.push_back(o.wall);
      bareS.push_back(b.wall);
      startS.push_back(s.wall);
      trivialS.push_back(t.wall);
      peakClean = std::max(peakClean, o.maxRssKb);
      peakStart = std::max(peakStart, s.maxRssKb);
      std::printf("  round %d: clean %.2f s (cpu %.2f + server %.2f), bare %.2f s (cpu %.2f + server %.2f), "
                  "ratio %.2f; start %.3f s (cpu %.3f), trivial %.3f s (cpu %.3f)\n",
                  round, o.wall, o.cpu, o.server, b.wall, b.cpu, b.server, o.wall / b.wall, s.wall, s.cpu, t.wall,
                  t.cpu);
      if (other) {
        otherRatio.push_back(x.wall / b.wall);
        std::printf("  round %d: the other build %.2f s, ratio %.2f\n", round, x.wall, x.wall / b.wall);
      }
      std::fflush(stdout);
    }
    std::printf("%d files, %d rounds:\n", files, rounds);
    std::printf("  hidden clean %s s, bare %s s, start %s s, trivial %s s\n", bench::Spread(oursS).c_str(),
                bench::Spread(bareS).c_str(), bench::Spread(startS, "%.3f").c_str(),
                bench::Spread(trivialS, "%.3f").c_str());
    PrintRatios("clean / bare, wall:", cleanWall, 1.5);
    PrintRatios("clean / bare, process CPU:", cleanCpu);
    PrintRatios("clean / bare, CPU with wineserver:", cleanAll);
    PrintRatios("start / trivial exe, wall:", startRatio);
    std::printf("  %-34s %s s over %zu rounds (budget 0.150)\n", "start - trivial exe:",
                bench::Spread(startExtra, "%.3f").c_str(), startExtra.size());
    if (other) PrintRatios("other build / bare, wall:", otherRatio);
    std::printf("  peak resident set: hidden clean %.1f MiB, nothing ticked %.1f MiB, the clean's share %.0f bytes "
                "per match\n",
                peakClean / 1024.0, peakStart / 1024.0, (peakClean - peakStart) * 1024.0 / matches);
    if (faults) std::printf("  SOME ROUNDS DID NOT DO THEIR WORK (see above): the figures do not count\n");
    std::fflush(stdout);
  }
  std::printf("machine load when the bench ended: %s", ReadText(L"\\\\?\\unix\\proc\\loadavg").c_str());

  RunHostProgram(L"\\\\?\\unix\\bin\\rm", "-rf " + UnixName(base) + " " + dosdevices);
  if (desktopHold) DestroyWindow(desktopHold);
  return 0;
}
