// Starting and querying processes, the completion node, and showing folders in the file explorer.
#include "FileSystemLibraryTestSupport.h"
#include "CreateProcessWithCallback.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/ConfigCacheIni.h"
#include "ProcessTestReceiver.h"
#include "TestProcesses.h"
#include "UObject/UObjectGlobals.h"

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
// A stand-in program that writes its arguments, one "[arg]" a line, and its working folder to $FSL_ARGS_OUT.
const char* RecorderScript =
	"#!/bin/sh\n"
	"{ echo \"cwd=$(pwd)\"; echo \"argc=$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$FSL_ARGS_OUT.tmp\"\n"
	"mv \"$FSL_ARGS_OUT.tmp\" \"$FSL_ARGS_OUT\"\n";

// Runs the library's CreateProcess by name and returns its ProcessID output. The call itself is
// expected to report true even when nothing could be started, so tests tell a failed start only by
// the id, which is then -1.
int32 StartProcess(const FString& Program, const FString& Arguments, bool bUseWorkingDirectory = false, const FString& WorkingDirectory = FString())
{
	FLibraryCall Call(TEXT("CreateProcess"));
	// ProcessID goes in as 12345 so that an output the library left unwritten can't pass for -1.
	Call.Set<FString>(TEXT("PathToExecutable"), Program)
		.Set<FString>(TEXT("Arguments"), Arguments)
		.Set<bool>(TEXT("LaunchDetached"), false)
		.Set<bool>(TEXT("LaunchedHidden"), true)
		.Set<bool>(TEXT("LaunchReallyHidden"), false)
		.Set<int32>(TEXT("PriorityModifier"), 0)
		.Set<bool>(TEXT("UseWorkingDirectory"), bUseWorkingDirectory)
		.Set<FString>(TEXT("WorkingDirectory"), WorkingDirectory)
		.Set<int32>(TEXT("ProcessID"), 12345)
		.Run();
	// EXPECT and not ASSERT: gtest's fatal form needs a function that returns void.
	EXPECT_TRUE(Call.Result());
	return Call.Get<int32>(TEXT("ProcessID"));
}

bool IsRunning(int32 ProcessID) { return FLibraryCall(TEXT("IsProcessRunning")).Set<int32>(TEXT("ProcessID"), ProcessID).Run().Result(); }

FString ProcessName(int32 ProcessID) { return FLibraryCall(TEXT("GetProcessName")).Set<int32>(TEXT("ProcessID"), ProcessID).Run().Text(); }

// Waits (bounded) for a process that has ended to be reaped by the library's own thread, which follows the end
// at once; nothing announces it, so the condition is asked until it holds.
bool WaitUntilReaped(int32 Id)
{
	const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	// A zombie keeps its /proc entry until its parent has waited for it, so the entry's absence
	// proves the reaping and not just the exit.
	const std::string Entry = "/proc/" + std::to_string(Id);
	while (std::filesystem::exists(Entry) && std::chrono::steady_clock::now() < End) std::this_thread::yield();
	// Asked afresh, so an entry that vanishes right at the deadline still counts as reaped.
	return !std::filesystem::exists(Entry);
}

// Objects the tests hold as the content's graph would; let go before the engine exits.
TArray<UObject*> GHeld;

// Calls the node's factory through reflection. The program is started here and not by Activate, so
// tests can read ProcessID, or let the process end, before polling begins. The node stays rooted
// until TearDown.
UCreateProcessWithCallback* MakeNode(UObject* WorldContext, const FString& Program, const FString& Arguments)
{
	FReflectedCall Call(UCreateProcessWithCallback::StaticClass(), FName(TEXT("CreateProcessWithCallback")));
	Call.SetObject(TEXT("WorldContextObj"), WorldContext);
	Call.Set<FString>(TEXT("PathToExecutable"), Program);
	Call.Set<FString>(TEXT("Arguments"), Arguments);
	EXPECT_TRUE(Call.Invoke()) << Utf8(Call.GetError());
	UCreateProcessWithCallback* Node = Cast<UCreateProcessWithCallback>(Call.GetObject(TEXT("ReturnValue")));
	// The graph that made the node holds it.
	if (Node)
	{
		Node->AddToRoot();
		GHeld.Add(Node);
	}
	return Node;
}

// Binds a counting receiver to the node; do this before the engine steps, or an early Completed
// goes uncounted. The receiver is rooted because a dynamic delegate holds its object only weakly:
// once collected, it would leave Fired at 0 for the wrong reason.
UProcessTestReceiver* Listen(UCreateProcessWithCallback* Node, UObject* Outer = GetTransientPackage())
{
	UProcessTestReceiver* Receiver = NewObject<UProcessTestReceiver>(Outer);
	Receiver->AddToRoot();
	GHeld.Add(Receiver);
	Node->Completed.AddDynamic(Receiver, &UProcessTestReceiver::OnCompleted);
	return Receiver;
}
} // namespace

// Gives each test the recorder script and the path it writes to, and cleans up what the test
// leaves: processes passed to Track are killed, objects in GHeld are unrooted.
class FProcessTest : public FFileSystemLibraryTest
{
protected:
	void SetUp() override
	{
		FFileSystemLibraryTest::SetUp();
		// Written as plain data, so it needs the execute bit set next; a file without it fails to
		// start with -1.
		WriteBytes(TEXT("record.sh"), RecorderScript);
		::chmod(NativeAt(TEXT("record.sh")).c_str(), 0755);
		Output = At(TEXT("args.out"));
		// Child processes inherit the environment, which is how the script learns where to write
		// without an extra argument that would disturb the recorded ones.
		FPlatformMisc::SetEnvironmentVar(TEXT("FSL_ARGS_OUT"), *Output);
	}
	void TearDown() override
	{
		// All are signalled before the first wait, so no wait has to sit out a 30-second sleep.
		for (int32 Id : Started) ::kill(Id, SIGKILL);
		for (int32 Id : Started)
		{
			// Ended, then reaped, as asking about it does.
			WaitForProcessExit(Id);
			FPlatformProcess::IsApplicationRunning(uint32(Id));
		}
		for (UObject* Object : GHeld) Object->RemoveFromRoot();
		// GHeld outlives the fixture; entries left in it would be unrooted again by the next test,
		// when they may already be collected.
		GHeld.Empty();
		FFileSystemLibraryTest::TearDown();
	}
	// Returns the recording as lines: "cwd=..." first, "argc=..." second, then one "[arg]" each.
	// The file is removed afterwards, so a second recording in the same test can't be confused
	// with the first.
	std::vector<std::string> RecordedLines()
	{
		// The recording program writes its file and ends.
		EXPECT_TRUE(WaitForChildProcessesToExit());
		EXPECT_TRUE(Exists(TEXT("args.out")));
		std::vector<std::string> Lines;
		std::string Text = ReadBytes(TEXT("args.out"));
		size_t Start = 0;
		// Only text closed by a newline counts: "a\nb\n" gives "a" and "b", with no empty line at
		// the end.
		for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1) Lines.push_back(Text.substr(Start, End - Start));
		std::filesystem::remove(NativeAt(TEXT("args.out")));
		return Lines;
	}
	int32 Track(int32 Id)
	{
		// Failed starts must stay out: to kill(), -1 means every process it may signal and 0 the
		// caller's own process group.
		if (Id > 0) Started.push_back(Id);
		return Id;
	}
	UWorld* World() const { return GEngine->GetGameWorld(); }

	FString Output;
	std::vector<int32> Started;
};

TEST_F(FProcessTest, MissingExecutableStillReturnsTrueWithIdMinusOne)
{
	// Three ways to fail: a full path to nothing, a bare name to be searched for, and a file that
	// exists but can't be executed.
	EXPECT_EQ(StartProcess(At(TEXT("no-such-program")), TEXT("x")), -1);
	EXPECT_EQ(StartProcess(TEXT("no-such-program-on-path"), TEXT("")), -1);
	WriteBytes(TEXT("not-executable"), "data");
	EXPECT_EQ(StartProcess(At(TEXT("not-executable")), TEXT("")), -1);
	// As kill() arguments -1 and 0 address groups of processes, so a bare signal probe could
	// report them as running.
	EXPECT_FALSE(IsRunning(-1));
	EXPECT_EQ(Utf8(ProcessName(-1)), "");
	EXPECT_FALSE(IsRunning(0));
}

TEST_F(FProcessTest, RunningProcessIsSeenWithItsImageAndReadsAsEndedOnceItExits)
{
	const int32 Id = Track(StartProcess(TEXT("sleep"), TEXT("30")));
	ASSERT_GT(Id, 0);
	EXPECT_TRUE(IsRunning(Id));
	EXPECT_EQ(Utf8(ProcessName(Id)), std::filesystem::canonical("/proc/" + std::to_string(Id) + "/exe").string());
	// The comparison above would also hold if both sides still named the test's own image, before
	// the child had become sleep.
	EXPECT_NE(Utf8(ProcessName(Id)).find("sleep"), std::string::npos);
	::kill(Id, SIGKILL);
	EXPECT_TRUE(WaitForProcessExit(Id));
	EXPECT_FALSE(IsRunning(Id));
	EXPECT_EQ(Utf8(ProcessName(Id)), "");
}

TEST_F(FProcessTest, EndedProcessesAreReapedWithoutBeingAskedAbout)
{
	// Nobody asks whether they still run (asking would reap them): they must not stay zombies all the same.
	std::vector<int32> Ids;
	for (int32 I = 0; I < 5; ++I) Ids.push_back(StartProcess(TEXT("true"), TEXT("")));
	for (int32 Id : Ids)
	{
		ASSERT_GT(Id, 0);
		// The exit is awaited first, so the bounded wait that follows covers the reaping alone.
		EXPECT_TRUE(WaitForProcessExit(Id));
		EXPECT_TRUE(WaitUntilReaped(Id)) << "process " << Id << " is still a zombie";
	}
}

TEST_F(FProcessTest, ArgumentsAreSplitAsWindowsSplitsAndNeverReachAShell)
{
	// A shell would end the command at ";" and run touch, and would run the second touch inside
	// $(...). Split without one, the text is ten arguments: the quotes join "a b", the escaped
	// quote stays in c"d, and the rest breaks at spaces.
	const FString Args = FString::Printf(TEXT("\"a b\" c\\\"d ; touch %s $(touch %s) `x` & |"), *At(TEXT("pwned")), *At(TEXT("pwned2")));
	Track(StartProcess(At(TEXT("record.sh")), Args));
	const std::vector<std::string> Lines = RecordedLines();
	const std::vector<std::string> Expected = {"cwd=" + std::filesystem::current_path().string(), "argc=10", "[a b]", "[c\"d]", "[;]", "[touch]",
		"[" + NativeAt(TEXT("pwned")) + "]", "[$(touch]", "[" + NativeAt(TEXT("pwned2")) + ")]", "[`x`]", "[&]", "[|]"};
	EXPECT_EQ(Lines, Expected);
	EXPECT_FALSE(Exists(TEXT("pwned")));
	EXPECT_FALSE(Exists(TEXT("pwned2")));
}

TEST(FCommandLineSplit, WindowsRules)
{
	struct FCase { const char16_t* Text; std::vector<std::string> Args; };
	// Backslashes are literal unless they run up to a quote. Before a quote each pair gives one
	// backslash, and an odd one left over makes the quote literal: two give one backslash and a
	// quote that opens or closes, three give one backslash and a literal quote. Inside quotes a
	// doubled quote is a literal one. An empty quoted pair is an empty argument, while blank text
	// gives none.
	const FCase Cases[] = {
		{u"", {}},
		{u"   ", {}},
		{u"a  b\tc", {"a", "b", "c"}},
		{u"\"a b\" c", {"a b", "c"}},
		{u"a\\\\b", {"a\\\\b"}},
		{u"C:\\dir\\", {"C:\\dir\\"}},
		{u"a\\\"b", {"a\"b"}},
		{u"a\\\\\"b c\"", {"a\\b c"}},
		{u"a\\\\\\\"b", {"a\\\"b"}},
		{u"\"a\"\"b\"", {"a\"b"}},
		{u"\"\"", {""}},
		{u"x \"\" y", {"x", "", "y"}},
		{u"\"open ended", {"open ended"}},
		{u"ab\"c d\"ef", {"abc def"}},
	};
	for (const FCase& Case : Cases)
	{
		const FString Text{std::u16string(Case.Text)};
		SCOPED_TRACE(Utf8(Text));
		std::vector<std::string> Got;
		for (const FString& A : FPlatformProcess::SplitCommandLineArguments(Text)) Got.push_back(Utf8(A));
		EXPECT_EQ(Got, Case.Args);
	}
}

TEST_F(FProcessTest, WorkingDirectoryOnlyWhenAsked)
{
	MakeFolder(TEXT("wd"));
	Track(StartProcess(At(TEXT("record.sh")), TEXT("x"), true, At(TEXT("wd"))));
	EXPECT_EQ(RecordedLines()[0], "cwd=" + NativeAt(TEXT("wd")));

	// With the flag off the folder must be ignored altogether; it doesn't exist, so any use of it
	// would show.
	Track(StartProcess(At(TEXT("record.sh")), TEXT("x"), false, At(TEXT("no-such-folder"))));
	EXPECT_EQ(RecordedLines()[0], "cwd=" + std::filesystem::current_path().string());
}

TEST_F(FProcessTest, NodeFiresOnALaterTickNeverInsideActivate)
{
	UCreateProcessWithCallback* Node = MakeNode(World(), TEXT("true"), TEXT(""));
	ASSERT_NE(Node, nullptr);
	ASSERT_GT(Node->ProcessID, 0);
	UProcessTestReceiver* Receiver = Listen(Node);
	// Let the program end before activation: the first poll would find it gone at once.
	ASSERT_TRUE(WaitForProcessExit(Node->ProcessID));
	Node->Activate();
	// The process is already gone, so a check made inside Activate would have fired by now.
	EXPECT_EQ(Receiver->Fired, 0);
	Engine->Step(1);
	EXPECT_EQ(Receiver->Fired, 1);
	Engine->Step(5);
	EXPECT_EQ(Receiver->Fired, 1);
	// The poll timer must go once the node has fired, or it would run on in the world.
	EXPECT_EQ(World()->GetTimerManager().NumTimers(), 0);
}

// An id of -1 reads as not running, so a failed start completes just as a finished program does;
// only ProcessID tells them apart.
TEST_F(FProcessTest, NodeForAFailedStartFiresOnTheFirstPoll)
{
	UCreateProcessWithCallback* Node = MakeNode(World(), At(TEXT("missing")), TEXT(""));
	ASSERT_NE(Node, nullptr);
	EXPECT_EQ(Node->ProcessID, -1);
	UProcessTestReceiver* Receiver = Listen(Node);
	Node->Activate();
	EXPECT_EQ(Receiver->Fired, 0);
	Engine->Step(1);
	EXPECT_EQ(Receiver->Fired, 1);
}

TEST_F(FProcessTest, NodePollsWhileTheProcessRunsAndTwoNodesAreIndependent)
{
	UCreateProcessWithCallback* Long = MakeNode(World(), TEXT("sleep"), TEXT("30"));
	UCreateProcessWithCallback* Short = MakeNode(World(), TEXT("sleep"), TEXT("30"));
	Track(Long->ProcessID);
	Track(Short->ProcessID);
	ASSERT_NE(Long->ProcessID, Short->ProcessID);
	UProcessTestReceiver* LongReceiver = Listen(Long);
	UProcessTestReceiver* ShortReceiver = Listen(Short);
	Long->Activate();
	Short->Activate();
	Engine->Step(10);
	EXPECT_EQ(LongReceiver->Fired, 0);
	EXPECT_EQ(ShortReceiver->Fired, 0);

	::kill(Short->ProcessID, SIGKILL);
	// The kill takes effect at some later moment, so the number of polls needed isn't fixed; 1000
	// steps is the limit.
	EXPECT_TRUE(Engine->StepUntil([&] { return ShortReceiver->Fired == 1; }, 1000));
	EXPECT_EQ(LongReceiver->Fired, 0);
	::kill(Long->ProcessID, SIGKILL);
	EXPECT_TRUE(Engine->StepUntil([&] { return LongReceiver->Fired == 1; }, 1000));
	Engine->Step(3);
	EXPECT_EQ(ShortReceiver->Fired, 1);
	EXPECT_EQ(LongReceiver->Fired, 1);
}

TEST_F(FProcessTest, NodeWhoseWorldContextGoesAwayNeverFires)
{
	// Created inside the world, so the node can reach that world through its context.
	UProcessTestReceiver* Context = NewObject<UProcessTestReceiver>(World());
	UCreateProcessWithCallback* Node = MakeNode(Context, TEXT("sleep"), TEXT("30"));
	Track(Node->ProcessID);
	UProcessTestReceiver* Receiver = Listen(Node);
	Node->Activate();
	Engine->Step(3);
	Context->MarkAsGarbage();
	Engine->Step(2);
	// The timer has to be dropped while the process still runs; the kill that follows shows that
	// its end goes unreported too.
	EXPECT_EQ(World()->GetTimerManager().NumTimers(), 0);
	::kill(Node->ProcessID, SIGKILL);
	WaitForProcessExit(Node->ProcessID);
	Engine->Step(5);
	EXPECT_EQ(Receiver->Fired, 0);

	// Absent from the start: no poll at all.
	UCreateProcessWithCallback* Orphan = MakeNode(nullptr, At(TEXT("missing")), TEXT(""));
	// With id -1 a single poll would fire at once, so a count of 0 shows that none ran.
	UProcessTestReceiver* OrphanReceiver = Listen(Orphan);
	Orphan->Activate();
	Engine->Step(3);
	EXPECT_EQ(OrphanReceiver->Fired, 0);
}

TEST_F(FProcessTest, OpenDirectoryPassesTheFolderAsOneArgumentWithoutAShell)
{
	// The recorder stands in for the file explorer, so no window opens and the argument can be
	// read back.
	GConfig->SetString(TEXT("PlatformProcess"), TEXT("FolderOpener"), *At(TEXT("record.sh")), GEngineIni);
	MakeFolder(TEXT("with space/and;semi $(x)"));

	FLibraryCall(TEXT("OpenDirectory")).Set<FString>(TEXT("Path"), At(TEXT("missing folder"))).Run();
	FLibraryCall(TEXT("OpenDirectory")).Set<FString>(TEXT("Path"), At(TEXT("with space/and;semi $(x)"))).Run();
	std::vector<std::string> Lines = RecordedLines();
	// Working folder, count and one argument; a path split at its space would give more lines.
	ASSERT_EQ(Lines.size(), 3u);
	EXPECT_EQ(Lines[1], "argc=1");
	EXPECT_EQ(Lines[2], "[" + NativeAt(TEXT("with space/and;semi $(x)")) + "]");

	// Written with "\" it is the same folder.
	FString Backslashed = At(TEXT("with space/and;semi $(x)"));
	// On Linux a backslash is an ordinary character in a name, so the folder is found only if the
	// library converts the separators.
	Backslashed.ReplaceCharInline('/', '\\');
	FLibraryCall(TEXT("OpenDirectory")).Set<FString>(TEXT("Path"), Backslashed).Run();
	Lines = RecordedLines();
	ASSERT_EQ(Lines.size(), 3u);
	EXPECT_EQ(Lines[2], "[" + NativeAt(TEXT("with space/and;semi $(x)")) + "]");

	// A file is no folder: nothing is opened (the next recording is the folder's, not the file's).
	WriteBytes(TEXT("plain.txt"), "x");
	FLibraryCall(TEXT("OpenDirectory")).Set<FString>(TEXT("Path"), At(TEXT("plain.txt"))).Run();
	FLibraryCall(TEXT("OpenDirectory")).Set<FString>(TEXT("Path"), Root).Run();
	Lines = RecordedLines();
	ASSERT_EQ(Lines.size(), 3u);
	EXPECT_EQ(Lines[2], "[" + RootNative + "]");
}
