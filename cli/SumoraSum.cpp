#include "cli/SumoraSum.h"

#include "SumoraBuild.h"
#include "cli/ChecksumCheck.h"
#include "cli/ListUpdate.h"
#include "engine/FileErrors.h"
#include "engine/FileNameEscape.h"
#include "engine/FileProperties.h"
#include "engine/uSumora.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/SumoraThread.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <vector>

SUMORA_RESOURCESTRING(sCheckOrUpdate, "usumorasum.scheckorupdate",
                      "--check and --update cannot be used together");
SUMORA_RESOURCESTRING(sCheckOneType, "usumorasum.schecktype",
                      "with --check, -a names the one type of the lines");
SUMORA_RESOURCESTRING(sUntaggedOneType, "usumorasum.suntaggedtype",
                      "--untagged needs exactly one hash type (-a TYPE)");

namespace {

// "%CLASSIC%" and "%NEWER%" stand for the type names, from the table of types.
const char* const kUsageText =
    "Usage: sumorasum [-a TYPES] [PATH]...\n"
    "  or:  sumorasum -a TYPE --untagged [-b|-t] [PATH]...\n"
    "  or:  sumorasum -c [-a TYPE] [--quiet|--status|-w] [--strict] [--ignore-missing]\n"
    "                 [CHECKSUMFILE]...\n"
    "  or:  sumorasum --update [-a TYPES] CHECKSUMFILE [PATH...]\n"
    "Print the digests of each file, one line per file and hash type:\n"
    "  NAME (PATH) = DIGEST\n"
    "With no PATH, or when PATH is '-', read standard input, named '-'. A PATH holding a\n"
    "backslash or a line break is written with \\\\, \\n and \\r, and its lines begin with a\n"
    "backslash, as md5sum does.\n"
    "With -c, check the files that checksum files list (SFV, md5sum-style sum files and\n"
    "'TYPE (NAME) = DIGEST' tags); names are relative to the checksum file's folder, or\n"
    "to the current folder for a list read from a pipe or standard input ('-', or no\n"
    "CHECKSUMFILE at all).\n"
    "With --update, hash the files below the checksum file's folder (or the PATHs in it)\n"
    "that it does not list yet and add them in its own form, type and line ending.\n"
    "\n"
    "  -a, --algorithms TYPES  comma-separated hash types in any letter case, or 'all'\n"
    "                          for every type; without -a, the ten classic types:\n"
    "                          %CLASSIC%\n"
    "                          and the newer types, which only -a chooses:\n"
    "                          %NEWER%\n"
    "                          With -c, one TYPE: every line is of that type, as every\n"
    "                          line is MD5 for md5sum -c\n"
    "      --tag               print 'NAME (PATH) = DIGEST' lines (the default)\n"
    "      --untagged          print 'DIGEST  NAME' as md5sum does (one type only); of\n"
    "                          --tag and --untagged the last one given counts\n"
    "  -b, --binary            with --untagged, mark each name with '*' as md5sum -b\n"
    "                          does; files are read the same either way\n"
    "  -t, --text              with --untagged, mark each name with a space (the\n"
    "                          default); refused after --tag, as md5sum refuses it\n"
    "  -z, --zero              end each output line with NUL instead of a line break,\n"
    "                          and write names as they are\n"
    "  -c, --check             check the files listed in each CHECKSUMFILE; prints\n"
    "                          'NAME: OK', 'NAME: FAILED' or 'NAME: FAILED open or read'\n"
    "      --ignore-missing    with -c, say nothing of listed files that do not exist\n"
    "                          (exit status 1 when no file was checked at all)\n"
    "      --quiet             with -c, print only the files that are not OK\n"
    "      --status            with -c, print nothing; the exit status tells\n"
    "      --strict            with -c, exit 1 for improperly formatted lines\n"
    "  -w, --warn              with -c, warn about each improperly formatted line\n"
    "      --update            add the files CHECKSUMFILE lacks (see above); it never\n"
    "                          lists itself, and is left as it was if it cannot be written\n"
    "      --threads N         hash on up to N threads: a file's types when one core\n"
    "                          cannot keep up with them, and the next file while one\n"
    "                          is hashed (default: the number of cores; 1 hashes one\n"
    "                          file at a time on one thread)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "Long options may be shortened to any start that names one option ('--ch').\n"
    "-b, -t, --tag and -z are refused with -c, as md5sum refuses them.\n"
    "\n"
    "Exit status: 0 when every file was hashed (with -c: every listed file is OK), 1 when\n"
    "a path could not be hashed (with -c: a file failed, was missing or unreadable, a\n"
    "checksum file held no checksum line, or with --strict a line was improperly\n"
    "formatted; with --update: a file or the list could not be read or written) or the\n"
    "output could not be written, 2 on a usage error.\n";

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

// A pipe, FIFO or character device: read as its bytes come, by one reader at a time.
bool isStream(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// Prints how each file ended, as the worker reports it: its digests, or its error.
class TReport {
public:
    TReport(std::ostream& out, std::ostream& err) : Out(out), Err(err) {}

    void Handle(const TWorkerEvent& event) {
        if (event.Kind == WorkerMessage) {
            Fail(ExceptionMessage(event.Text->Text));
            return;
        }
        if (event.Kind != FileEnded)
            return;
        const THashFile& file = *event.File;
        const std::string& name = StandardInputAt.count(Ended++) > 0 ? kDash : file.FileName;
        if (event.End != TFileEnd::Done)
            Fail(name, ExceptionMessage(file.ErrorText)); // nothing here skips or cancels
        else if (OnDone)
            OnDone(file);
        else
            Print(file, name);
    }

    void Fail(const std::string& path, const std::string& reason) { Fail(path + ": " + reason); }
    void Fail(const std::string& message) {
        Out.flush();
        Err << "sumorasum: " << message << "\n";
        Status = 1;
    }

    // The next path queued is standard input, shown as "-".
    void StandardInputNext(int queued) { StandardInputAt.insert(queued); }

    int Status = 0;
    bool Untagged = false;
    bool Binary = false; // untagged names marked '*', as md5sum -b marks them
    bool Zero = false;
    // Takes each hashed file instead of printing it.
    std::function<void(const THashFile& file)> OnDone;

private:
    inline static const std::string kDash = "-";

    void Print(const THashFile& file, const std::string& raw) {
        // As md5sum: a name that could break the line is escaped, and the line then begins
        // with a backslash; with -z lines end in NUL and names stay as they are.
        const bool escape = !Zero && FileNameNeedsEscape(raw);
        const std::string name = escape ? EscapeFileName(raw) : raw;
        const char end = Zero ? '\0' : '\n';
        for (THashType t = htFirst; t <= htLast; ++t) {
            if (!file.Hashes.Has(t))
                continue;
            if (escape)
                Out << '\\';
            // coreutils' own form writes every digest in lower case.
            if (Untagged)
                Out << ApplyHashCase(file.Hashes.GetHash(t), false) << (Binary ? " *" : "  ")
                    << name << end;
            else
                Out << HashTypeName(t) << " (" << name << ") = " << file.Hashes.GetHash(t) << end;
        }
    }

    std::ostream& Out;
    std::ostream& Err;
    int Ended = 0;
    std::set<int> StandardInputAt; // queue positions of "-"
};

// A worker with a queue of its own. Small files end faster than the worker could hand one to
// a second thread of its own: several workers, each given every other file, hash them side by
// side, and their reports are read back in the order the files were given.
class TLane {
public:
    TLane(THashTypes types, int threads) {
        Worker.FileQueue = &Queue;
        Worker.HashTypes = types;
        Worker.Threads = threads;
        Worker.AttachReceiver(&Mailbox);
        Worker.Start();
    }
    ~TLane() {
        // The records still waiting in Taken are freed only once the worker is done with them.
        Worker.DetachReceiver();
        Worker.Terminate();
        Worker.WaitFor();
    }
    TLane(const TLane&) = delete;
    TLane& operator=(const TLane&) = delete;

    TFileQueue Queue;
    // Only what the report reads; progress would cost a hand-over per buffer for nothing. Each
    // record comes with its file's end. Small files end faster than a thread wakes up: the
    // events are taken in batches.
    TWorkerMailbox Mailbox{1u << FileEnded | 1u << WorkerMessage, 64};
    TSumoraThread Worker;
    std::deque<TWorkerEvent> Taken; // taken from the mailbox, not handled yet
    std::size_t Waiting = 0;        // files given to this lane and not yet reported
};

int hashPaths(const std::vector<std::string>& paths, THashTypes types, int threads, TReport& report,
              std::ostream& out, THashRunStats* stats) {
    // Paths go to the workers as folders are searched; the events are printed here as they
    // arrive, also while folders are searched.
    // A lane more starts only when a file finds every lane busy: a single file is hashed
    // without the start of a worker that would never get one.
    std::vector<std::unique_ptr<TLane>> lanes;
    const int laneCount = std::min(threads, TSumoraThread::DefaultThreads());
    lanes.push_back(std::make_unique<TLane>(types, threads));
    // The lane of each file given out and not yet reported, oldest first.
    std::deque<TLane*> order;

    // Reports the files whose events have arrived, oldest first; waits up to wait for the
    // first event of the oldest one if none has come.
    const auto handle = [&](std::chrono::milliseconds wait) {
        while (!order.empty()) {
            TLane& lane = *order.front();
            if (lane.Taken.empty() && !lane.Mailbox.TakeAll(lane.Taken, wait))
                return;
            wait = std::chrono::milliseconds(0);
            TWorkerEvent event = std::move(lane.Taken.front());
            lane.Taken.pop_front();
            const TWorkerNotification kind = event.Kind;
            report.Handle(event);
            if (kind == FileEnded) {
                order.pop_front();
                --lane.Waiting;
            }
        }
    };
    int queued = 0;
    const auto pushAny = [&](const std::string& file, bool named) {
        TLane* to = lanes.front().get();
        for (const auto& lane : lanes)
            if (lane->Waiting < to->Waiting)
                to = lane.get();
        if (to->Waiting > 0 && int(lanes.size()) < laneCount) {
            lanes.push_back(std::make_unique<TLane>(types, threads));
            to = lanes.back().get();
        }
        to->Queue.Push(file, 0, 0, named);
        ++to->Waiting;
        order.push_back(to);
        ++queued;
        if (stats)
            stats->MostWaiting = std::max(stats->MostWaiting, order.size());
        handle(std::chrono::milliseconds(0));
        while (order.size() >= kMostFilesWaiting) {
            // Lines go out a batch at a time, not one write a file.
            out.flush();
            handle(std::chrono::seconds(1));
        }
    };
    // What a folder holds is read only when it is a regular file; what the user named is read
    // whatever it is: a pipe, a FIFO, a device.
    const TPathCallback push = [&](const std::string& file) { pushAny(file, false); };
    const TFolderErrorCallback folderError = [&](const std::string& folder, int error) {
        report.Fail(folder, std::strerror(error));
    };
    // Two names may lead to one pipe ("- -", a FIFO twice): a stream waits until the files
    // before it are done, so that no other lane reads it at the same time.
    const auto drain = [&] {
        while (!order.empty()) {
            out.flush();
            handle(std::chrono::seconds(1));
        }
    };
    for (const std::string& path : paths) {
        if (path == "-") {
            drain();
            report.StandardInputNext(queued);
            pushAny(kStandardInputPath, true);
            continue;
        }
        int error = 0;
        switch (GetPathKind(path, &error)) {
        case TPathKind::None:
            report.Fail(path, std::strerror(error));
            break;
        case TPathKind::File:
            if (isStream(path))
                drain();
            pushAny(path, true);
            break;
        case TPathKind::Folder:
            ExpandFolder(path, push, folderError);
            break;
        }
    }
    drain();
    out.flush();
    return report.Status;
}

// The options, spelled as coreutils' *sum tools spell theirs.
enum class TOption {
    Algorithms,
    Check,
    Warn,
    Quiet,
    Status,
    Strict,
    IgnoreMissing,
    Tag,
    Untagged,
    Binary,
    Text,
    Zero,
    Update,
    Threads,
    Help,
    Version
};

struct TOptionName {
    const char* Long;
    char Short; // 0: long only
    TOption Option;
    bool TakesValue;
};

const TOptionName kOptions[] = {
    {"algorithms", 'a', TOption::Algorithms, true},
    {"check", 'c', TOption::Check, false},
    {"warn", 'w', TOption::Warn, false},
    {"quiet", 0, TOption::Quiet, false},
    {"status", 0, TOption::Status, false},
    {"strict", 0, TOption::Strict, false},
    {"ignore-missing", 0, TOption::IgnoreMissing, false},
    {"tag", 0, TOption::Tag, false},
    {"untagged", 0, TOption::Untagged, false},
    {"binary", 'b', TOption::Binary, false},
    {"text", 't', TOption::Text, false},
    {"zero", 'z', TOption::Zero, false},
    {"update", 0, TOption::Update, false},
    {"threads", 0, TOption::Threads, true},
    {"help", 'h', TOption::Help, false},
    {"version", 'V', TOption::Version, false},
};

// A usage error in coreutils' form: one line saying what is wrong, one pointing to --help.
struct TUsageError {
    std::string Text;
};

// A long option as getopt_long finds it: its whole name, or any start of it that no other
// option's name shares.
const TOptionName& findLong(const std::string& arg, std::string_view name) {
    std::vector<const TOptionName*> found;
    for (const TOptionName& o : kOptions) {
        if (name == o.Long)
            return o;
        if (std::string_view(o.Long).starts_with(name))
            found.push_back(&o);
    }
    if (found.size() == 1)
        return *found.front();
    if (found.empty())
        throw TUsageError{"unrecognized option '" + arg + "'"};
    std::string text = "option '" + arg + "' is ambiguous; possibilities:";
    for (const TOptionName* o : found)
        text += std::string(" '--") + o->Long + "'";
    throw TUsageError{text};
}

const TOptionName& findShort(char letter) {
    for (const TOptionName& o : kOptions)
        if (o.Short == letter && letter != 0)
            return o;
    throw TUsageError{std::string("invalid option -- '") + letter + "'"};
}

enum class TForm { Default, Tag, Untagged };
enum class TMode { None, Binary, Text };

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    THashTypes types = ClassicHashTypes();
    bool typesGiven = false;
    int threads = TSumoraThread::DefaultThreads();
    std::vector<std::string> paths;
    bool check = false;
    bool update = false;
    bool zero = false;
    // md5sum's --tag reads files as -b does, so "-t --tag" is taken and "--tag -t" refused.
    TForm form = TForm::Default;
    TMode mode = TMode::None;
    bool modeGiven = false;
    TCheckOptions checkOptions;

    // Takes one option; "Help" and "Version" end the run at once, as getopt's callers do.
    // spelled: the option as given, for the messages.
    const auto take = [&](const TOptionName& o, const std::string& spelled,
                          const std::string* value) -> std::optional<int> {
        switch (o.Option) {
        case TOption::Algorithms: {
            if (!value)
                throw TUsageError{spelled +
                                  " needs a list of hash types; valid names: " + validNames()};
            std::string error;
            if (!parseTypes(*value, types, error))
                throw TUsageError{error};
            typesGiven = true;
            break;
        }
        case TOption::Threads:
            if (!value || !parseThreads(*value, threads))
                throw TUsageError{"--threads needs a whole number from 1 to 9999"};
            break;
        case TOption::Check:
            check = true;
            break;
        // Of these three the last one counts, as in coreutils.
        case TOption::Warn:
            checkOptions.Quiet = checkOptions.Status = false, checkOptions.Warn = true;
            break;
        case TOption::Quiet:
            checkOptions.Warn = checkOptions.Status = false, checkOptions.Quiet = true;
            break;
        case TOption::Status:
            checkOptions.Warn = checkOptions.Quiet = false, checkOptions.Status = true;
            break;
        case TOption::Strict:
            checkOptions.Strict = true;
            break;
        case TOption::IgnoreMissing:
            checkOptions.IgnoreMissing = true;
            break;
        case TOption::Tag:
            form = TForm::Tag;
            mode = TMode::None;
            break;
        case TOption::Untagged:
            form = TForm::Untagged;
            break;
        case TOption::Binary:
            mode = TMode::Binary;
            modeGiven = true;
            break;
        case TOption::Text:
            mode = TMode::Text;
            modeGiven = true;
            break;
        case TOption::Zero:
            zero = true;
            break;
        case TOption::Update:
            update = true;
            break;
        case TOption::Help:
            out << usage();
            return 0;
        case TOption::Version:
            out << "sumorasum " SUMORA_VERSION_STRING " (" SUMORA_RELEASE_DATE ")\n";
            return 0;
        }
        return std::nullopt;
    };

    try {
        bool optionsDone = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            std::optional<int> end;
            if (optionsDone || a.size() < 2 || a[0] != '-') {
                paths.push_back(a);
            } else if (a == "--") {
                optionsDone = true;
            } else if (a[1] == '-') {
                const std::size_t equals = a.find('=');
                const std::string_view name = std::string_view(a).substr(2, equals - 2);
                const TOptionName& o = findLong(a, name);
                if (equals != std::string::npos && !o.TakesValue)
                    throw TUsageError{std::string("option '--") + o.Long +
                                      "' doesn't allow an argument"};
                std::string value;
                const bool hasValue = equals != std::string::npos || i + 1 < args.size();
                if (o.TakesValue && hasValue)
                    value = equals != std::string::npos ? a.substr(equals + 1) : args[++i];
                end = take(o, a.substr(0, equals), o.TakesValue && hasValue ? &value : nullptr);
            } else {
                // Short options bundled ("-cw"); one that takes a value takes the rest of
                // the word ("-amd5") or the next one.
                for (std::size_t k = 1; k < a.size() && !end; ++k) {
                    const TOptionName& o = findShort(a[k]);
                    const std::string spelled = std::string("-") + a[k];
                    if (!o.TakesValue) {
                        end = take(o, spelled, nullptr);
                        continue;
                    }
                    std::string value;
                    const bool hasValue = k + 1 < a.size() || i + 1 < args.size();
                    if (hasValue)
                        value = k + 1 < a.size() ? a.substr(k + 1) : args[++i];
                    end = take(o, spelled, hasValue ? &value : nullptr);
                    break;
                }
            }
            if (end)
                return *end;
        }
        // The combinations coreutils refuses, in the order md5sum tells them.
        if (form == TForm::Tag && mode == TMode::Text)
            throw TUsageError{"--tag does not support --text mode"};
        if (check && zero)
            throw TUsageError{"the --zero option is not supported when verifying checksums"};
        if (check && form == TForm::Tag)
            throw TUsageError{"the --tag option is meaningless when verifying checksums"};
        if (check && modeGiven)
            throw TUsageError{
                "the --binary and --text options are meaningless when verifying checksums"};
        if (check && update)
            throw TUsageError{sCheckOrUpdate.Text()};
        // As md5sum's lines are MD5: -a with one type names the type of every line.
        if (check && typesGiven && std::popcount(types) != 1)
            throw TUsageError{sCheckOneType.Text()};
        if (!check && form == TForm::Untagged && std::popcount(types) != 1)
            throw TUsageError{sUntaggedOneType.Text()};
        if (update && paths.empty())
            throw TUsageError{"--update needs a CHECKSUMFILE"};
    } catch (const TUsageError& error) {
        err << "sumorasum: " << error.Text << "\n"
            << "Try 'sumorasum --help' for more information.\n";
        return 2;
    }

    // As md5sum: no path at all is standard input, whether hashed or checked.
    if (paths.empty())
        paths.push_back("-");
    if (check) {
        checkOptions.Type = typesGiven ? THashType(std::countr_zero(types)) : htNone;
        return CheckChecksumFiles(paths, checkOptions, out, err);
    }
    if (update) {
        TListUpdate job;
        job.List = paths.front();
        job.Paths.assign(paths.begin() + 1, paths.end());
        job.Types = typesGiven ? types : 0;
        job.Threads = threads;
        return UpdateChecksumList(job, err);
    }
    TReport report(out, err);
    report.Untagged = form == TForm::Untagged;
    report.Binary = mode == TMode::Binary;
    report.Zero = zero;
    // Types this installation cannot compute are named once; the others are still printed.
    if (const THashTypes missing = UnavailableHashTypes(types)) {
        report.Fail(UnavailableHashTypesText(missing));
        types &= ~missing;
        if (types == 0)
            return report.Status;
    }
    return hashPaths(paths, types, threads, report, out, nullptr);
}

} // namespace

int HashFiles(const std::vector<std::string>& files, THashTypes types, int threads,
              const std::function<void(const THashFile& file)>& onDone, std::ostream& err,
              THashRunStats* stats) {
    TReport report(err, err);
    report.OnDone = onDone;
    return hashPaths(files, types, threads, report, err, stats);
}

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
