#include "cli/SumoraSum.h"

#include "SumoraBuild.h"
#include "cli/ChecksumCheck.h"
#include "engine/FileNameEscape.h"
#include "engine/uSumora.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/SumoraThread.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {

// "%CLASSIC%" and "%NEWER%" stand for the type names, from the table of types.
const char* const kUsageText =
    "Usage: sumorasum [-a TYPES] PATH...\n"
    "  or:  sumorasum -c [--quiet] CHECKSUMFILE...\n"
    "Print the digests of each file, one line per file and hash type:\n"
    "  NAME (PATH) = DIGEST\n"
    "With -c, check the files that checksum files list (SFV, md5sum-style sum files and\n"
    "'TYPE (NAME) = DIGEST' tags); names are relative to the checksum file's folder, or\n"
    "to the current folder for a list read from a pipe or standard input (/dev/stdin).\n"
    "A PATH holding a backslash or a line break is written with \\\\, \\n and \\r, and its\n"
    "lines begin with a backslash, as md5sum --tag writes them.\n"
    "\n"
    "  -a, --algorithms TYPES  comma-separated hash types in any letter case, or 'all'\n"
    "                          for every type; without -a, the ten classic types:\n"
    "                          %CLASSIC%\n"
    "                          and the newer types, which only -a chooses:\n"
    "                          %NEWER%\n"
    "  -c, --check             check the files listed in each CHECKSUMFILE; prints\n"
    "                          'NAME: OK', 'NAME: FAILED' or 'NAME: FAILED open or read'\n"
    "      --quiet             with -c, print only the files that are not OK\n"
    "      --threads N         hash on up to N threads: a file's types when one core\n"
    "                          cannot keep up with them, and the next file while one\n"
    "                          is hashed (default: the number of cores; 1 hashes one\n"
    "                          file at a time on one thread)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was hashed (with -c: every listed file is OK), 1 when\n"
    "a path could not be hashed (with -c: a file failed, was missing or unreadable, or a\n"
    "checksum file held no checksum line) or the output could not be written, 2 on a usage\n"
    "error.\n";

std::string validNames() {
    return HashTypesToText(AllHashTypes()) + ",all";
}

std::string usage() {
    std::string text = kUsageText;
    const auto fill = [&text](const std::string& mark, THashTypes types) {
        text.replace(text.find(mark), mark.size(), HashTypesToText(types));
    };
    fill("%CLASSIC%", ClassicHashTypes());
    fill("%NEWER%", AllHashTypes() & ~ClassicHashTypes());
    return text;
}

// Parses a TYPES list; on an unknown name, names it in error and returns false.
bool parseTypes(const std::string& text, THashTypes& types, std::string& error) {
    std::vector<std::string> pieces;
    SplitText(text, ",", pieces);
    types = 0;
    for (const std::string& piece : pieces) {
        if (ApplyHashCase(piece, false) == "all") {
            types |= AllHashTypes();
            continue;
        }
        THashType t = HashTypeFromNameAnyCase(piece);
        if (t == htNone) {
            error = "unknown hash type '" + piece + "'; valid names: " + validNames();
            return false;
        }
        types |= HashTypeBit(t);
    }
    if (types == 0) {
        error = "no hash type given; valid names: " + validNames();
        return false;
    }
    return true;
}

// A whole positive number of threads; false for anything else.
bool parseThreads(const std::string& text, int& threads) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    threads = std::stoi(text);
    return threads > 0;
}

// Prints what the worker reports: a file's digests at FileDone, its error at WorkerMessage.
class TReport {
public:
    TReport(std::ostream& out, std::ostream& err) : Out(out), Err(err) {}

    void Handle(TWorkerEvent& event) {
        switch (event.Kind) {
        case FileStarted:
            Current = std::move(event.NewFile);
            break;
        case FileDone: {
            // As md5sum --tag: a name that could break the line is escaped, and the line
            // then begins with a backslash.
            const bool escape = FileNameNeedsEscape(Current->FileName);
            const std::string name = escape ? EscapeFileName(Current->FileName) : Current->FileName;
            for (THashType t = htFirst; t <= htLast; ++t)
                if (Current->Hashes.Has(t))
                    Out << (escape ? "\\" : "") << HashTypeName(t) << " (" << name
                        << ") = " << Current->Hashes.GetHash(t) << "\n";
            Finish();
            break;
        }
        case WorkerMessage:
            Fail(Current ? Current->FileName : std::string(), event.Text->Text);
            Finish();
            break;
        default:
            break;
        }
    }

    void Fail(const std::string& path, const std::string& reason) {
        Out.flush();
        Err << "sumorasum: " << path << ": " << reason << "\n";
        Status = 1;
    }

    int Finished = 0;
    int Status = 0;

private:
    // The worker is done with a record once it has reported its end.
    void Finish() {
        Current.reset();
        ++Finished;
    }

    std::ostream& Out;
    std::ostream& Err;
    std::unique_ptr<THashFile> Current;
};

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    THashTypes types = ClassicHashTypes();
    int threads = TSumoraThread::DefaultThreads();
    std::vector<std::string> paths;
    bool optionsDone = false;
    bool check = false;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            paths.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "-c" || a == "--check") {
            check = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            out << usage();
            return 0;
        } else if (a == "-V" || a == "--version") {
            out << "sumorasum " SUMORA_VERSION_STRING " (" SUMORA_RELEASE_DATE ")\n";
            return 0;
        } else if (a == "-a" || a == "--algorithms" || a.rfind("--algorithms=", 0) == 0 ||
                   (a.rfind("-a", 0) == 0 && a.size() > 2)) {
            std::string value;
            if (a == "-a" || a == "--algorithms") {
                if (i + 1 >= args.size()) {
                    err << "sumorasum: " << a
                        << " needs a list of hash types; valid names: " << validNames() << "\n";
                    return 2;
                }
                value = args[++i];
            } else {
                value = a.substr(a[1] == '-' ? std::strlen("--algorithms=") : 2);
            }
            std::string error;
            if (!parseTypes(value, types, error)) {
                err << "sumorasum: " << error << "\n";
                return 2;
            }
        } else if (a == "--threads" || a.rfind("--threads=", 0) == 0) {
            std::string value;
            if (a == "--threads") {
                if (i + 1 < args.size())
                    value = args[++i];
            } else {
                value = a.substr(std::strlen("--threads="));
            }
            if (!parseThreads(value, threads)) {
                err << "sumorasum: --threads needs a whole number from 1 to 9999\n";
                return 2;
            }
        } else {
            err << "sumorasum: unknown option '" << a << "'\n" << usage();
            return 2;
        }
    }
    if (paths.empty()) {
        err << "sumorasum: no path given\n" << usage();
        return 2;
    }
    if (check)
        return CheckChecksumFiles(paths, quiet, out, err);

    // Paths go through the program's queue to the worker, folders expanded as they are
    // searched; the events are printed here as they arrive, also while folders are searched.
    // Only what the report reads; progress would cost a hand-over per buffer for nothing.
    // Small files end faster than a thread wakes up: the events are taken in batches.
    TWorkerMailbox mailbox(1u << FileStarted | 1u << FileDone | 1u << WorkerMessage, 64);
    TReport report(out, err);
    TSumoraThread worker;
    worker.FileQueue = &FileQueue;
    worker.HashTypes = types;
    worker.Threads = threads;
    worker.AttachReceiver(&mailbox);
    worker.Start();

    std::deque<TWorkerEvent> events;
    const auto handleAll = [&] {
        for (TWorkerEvent& event : events)
            report.Handle(event);
        events.clear();
    };
    int queued = 0;
    const TPathCallback push = [&](const std::string& file) {
        FileQueue.Push(file);
        ++queued;
        if (mailbox.TakeAll(events, std::chrono::milliseconds(0)))
            handleAll();
    };
    const TFolderErrorCallback folderError = [&](const std::string& folder, int error) {
        report.Fail(folder, std::strerror(error));
    };
    for (const std::string& path : paths) {
        int error = 0;
        if (QueuePath(path, push, folderError, &error) == TPathKind::None)
            report.Fail(path, std::strerror(error));
    }
    while (report.Finished < queued) {
        // Lines go out a batch at a time, not one write a file.
        if (mailbox.TakeAll(events, std::chrono::seconds(1)))
            handleAll();
        out.flush();
    }
    out.flush();

    worker.DetachReceiver();
    worker.Terminate();
    worker.WaitFor();
    return report.Status;
}

} // namespace

int SumoraSumMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const int status = run(args, out, err);
    // Output that did not arrive (a full disk, a closed standard output) is a failure, as
    // in coreutils.
    out.flush();
    if (out.fail()) {
        err << "sumorasum: write error\n";
        return 1;
    }
    return status;
}
