/*
 * Builds plain text about what content can name by walking reflection data, the world's actors and
 * the plug-ins' content folders afresh on each call; nothing is cached, so a result holds only for
 * the moment it was made. LevelObjects gathers the level's objects and ContentName turns one into
 * its name, and the functions that list candidates build on those two. ListEverything strings the
 * pieces together in a fixed order: printing the signatures also collects the enumerations,
 * structures and returned classes that its later sections print. DescribeExpected and Nearest work
 * on a single parameter or a single misspelt name instead.
 */
#include "ContentCatalog.h"
#include "Components/ActorComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Interfaces/IPluginManager.h"
#include "PixelFormat.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <algorithm>

namespace
{
// A longer list of candidates helps nobody: the listing switch shows them all.
constexpr int32 MaxCandidatesShown = 12;

bool IsLibraryFunction(const UFunction* Function) { return Function->HasAnyFunctionFlags(FUNC_Static); }

// The default is looked up in the function's metadata under the parameter's name: a parameter
// Count is found at CPP_Default_Count. Without an entry the result is empty, so callers cannot
// tell "no default" from "default is empty".
FString DefaultOf(const UFunction* Function, const FProperty* Parameter)
{
	const FString* Default = Function->MetaData.Find(FName(FString(TEXT("CPP_Default_")) + Parameter->GetName()));
	return Default ? *Default : FString();
}

// The parameters the runner fills in by itself when content leaves them out.
FString FilledIn(const UFunction* Function, const FProperty* Parameter)
{
	// A latent parameter is recognised either by its structure type or by the function's
	// LatentInfo metadata naming it; either one is enough.
	const FStructProperty* Struct = CastField<FStructProperty>(Parameter);
	const FString Name = Parameter->GetName();
	if ((Struct && Struct->Struct && Struct->Struct->GetName() == TEXT("LatentActionInfo")) ||
		(Function->HasMetaData(TEXT("LatentInfo")) && Function->GetMetaData(TEXT("LatentInfo")) == Name))
	{
		return TEXT("filled in: resumes the runner (waitlatent)");
	}
	if (Function->HasMetaData(TEXT("WorldContext")) && Function->GetMetaData(TEXT("WorldContext")) == Name)
	{
		return TEXT("filled in: the level's world");
	}
	return FString();
}

// Out parameters count as results along with the return value, so Signature prints them after the
// arrow and never among the inputs.
bool IsResult(const FProperty* Parameter) { return Parameter->HasAnyPropertyFlags(CPF_ReturnParm | CPF_OutParm); }

// Parameters keep their declared order within each half. A function Find with an input Count of
// type int32, default 5, and a returned bool named Found gives "Find Count: int32 = 5 -> Found:
// bool"; a half with nothing in it is left out together with its separator.
FString Signature(const UFunction* Function)
{
	FString Inputs, Results;
	for (const FProperty* Parameter : Function->GetParameters())
	{
		FString Item = Parameter->GetName() + TEXT(": ") + Parameter->GetCPPType();
		if (IsResult(Parameter))
		{
			Results += (Results.IsEmpty() ? TEXT("") : TEXT(", ")) + Item;
			continue;
		}
		const FString Default = DefaultOf(Function, Parameter);
		const FString Filled = FilledIn(Function, Parameter);
		if (!Default.IsEmpty()) Item += TEXT(" = ") + Default;
		// The brackets go on last so that they enclose the default as well as the note.
		if (!Filled.IsEmpty()) Item = TEXT("[") + Item + TEXT(", ") + Filled + TEXT("]");
		Inputs += (Inputs.IsEmpty() ? TEXT("") : TEXT(", ")) + Item;
	}
	FString Line = Function->GetName();
	if (!Inputs.IsEmpty()) Line += TEXT(" ") + Inputs;
	if (!Results.IsEmpty()) Line += TEXT(" -> ") + Results;
	return Line;
}

// An enumeration can be stored as an enum property or as a byte that carries an enum. A byte
// without one is a plain number and gives null, as does every other kind of property.
UEnum* EnumOf(const FProperty* Property)
{
	if (const FEnumProperty* Enum = CastField<FEnumProperty>(Property)) return Enum->GetEnum();
	if (const FByteProperty* Byte = CastField<FByteProperty>(Property)) return Byte->Enum;
	return nullptr;
}

// Entries One, Two and the closing _MAX give "One, Two". With one entry or none the loop does not
// run and the text is empty.
FString EnumValues(const UEnum* Enum)
{
	FString Values;
	// The generated "<Enum>_MAX" ends the list and is no value to give.
	for (int32 Index = 0; Index + 1 < Enum->NumEnums(); ++Index)
	{
		Values += (Index ? TEXT(", ") : TEXT("")) + Enum->GetNameStringByIndex(Index);
	}
	return Values;
}

// The fields of a structure with their default values, as "(Field=Value,...)" takes them.
FString StructFields(const UScriptStruct* Struct)
{
	// The defaults come from a real instance built by the structure's own operations, so they are
	// what its constructor sets. Value owns that memory and has to outlive each read through
	// Defaults.
	const ContentCatalog::FTypedValue Value(Struct->StructOps);
	const void* Defaults = Value.Get();
	FString Fields;
	for (const FProperty* Field : Struct->GetAllProperties())
	{
		FString Text;
		Field->ExportTextItem(Text, Field->ContainerPtrToValuePtr(Defaults));
		// An empty default is shown as a pair of quotes, so that the field does not end in a bare
		// equals sign.
		Fields += (Fields.IsEmpty() ? TEXT("") : TEXT(", ")) + Field->GetName() + TEXT(": ") + Field->GetCPPType() + TEXT(" = ") +
			(Text.IsEmpty() ? FString(TEXT("\"\"")) : Text);
	}
	return Fields;
}

// The enumerations and structures a property's value is made of, in the order first met.
void CollectTypes(const FProperty* Property, TArray<UEnum*>& Enums, TArray<UScriptStruct*>& Structs)
{
	if (UEnum* Enum = EnumOf(Property)) Enums.AddUnique(Enum);
	if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) CollectTypes(Array->Inner, Enums, Structs);
	const FStructProperty* Struct = CastField<FStructProperty>(Property);
	if (Struct && Struct->Struct && !Structs.Contains(Struct->Struct))
	{
		// The structure is added before its fields are visited. That puts an outer structure ahead
		// of the ones inside it, and it ends the recursion when a structure holds an array of
		// itself.
		Structs.Add(Struct->Struct);
		for (const FProperty* Field : Struct->Struct->GetAllProperties()) CollectTypes(Field, Enums, Structs);
	}
}

// Each actor is followed directly by its components, and the remaining objects come last. A null
// world gives an empty list.
TArray<UObject*> LevelObjects(const UWorld* World)
{
	TArray<UObject*> Objects;
	if (!World) return Objects;
	for (AActor* Actor : World->GetActors())
	{
		if (!IsValid(Actor)) continue;
		Objects.Add(Actor);
		for (UActorComponent* Component : Actor->GetComponents())
		{
			if (IsValid(Component)) Objects.Add(Component);
		}
	}
	// Objects the level made that are neither actors nor components, such as its render targets.
	TArray<UObject*> All;
	GetObjectsOfClass(UObject::StaticClass(), All);
	for (UObject* Object : All)
	{
		// Only objects whose direct outer is the world are taken. Actors were handled above, and
		// AddUnique keeps out a component that is already listed.
		if (Object->GetOuter() == World && !Object->IsA<AActor>() && IsValid(Object)) Objects.AddUnique(Object);
	}
	return Objects;
}

bool IsAsset(const UObject* Object)
{
	const UObject* Outer = Object->GetOuter();
	if (!Outer || Outer->GetOuter() || !Outer->IsA<UPackage>()) return false;
	const FString Package = Outer->GetName();
	return Package.StartsWith(TEXT("/")) && !Package.StartsWith(TEXT("/Script/")) && Package != TEXT("/Engine/Transient");
}

// With 14 names, the first 12 are joined and " and 2 more (-list shows them)" follows; with 12 or
// fewer nothing is added.
FString JoinShown(const TArray<FString>& Names)
{
	FString Text;
	for (int32 Index = 0; Index < Names.Num() && Index < MaxCandidatesShown; ++Index)
	{
		Text += (Index ? TEXT(", ") : TEXT("")) + Names[Index];
	}
	if (Names.Num() > MaxCandidatesShown) Text += FString::Printf(TEXT(" and %d more (-list shows them)"), Names.Num() - MaxCandidatesShown);
	return Text;
}

FString Article(const FString& Word)
{
	return (!Word.IsEmpty() && FString(TEXT("AEIOU")).Contains(Word.Left(1))) ? TEXT("an ") : TEXT("a ");
}

// Counts the single-letter insertions, deletions and replacements that turn A into B, keeping one
// row of the table instead of all. Before pass I, Row[J] is the distance from the first I - 1
// letters of A to the first J letters of B. For "ab" and "b" the row goes from 0,1 to 1,1 to 2,1,
// and the last entry, 1, is the answer. Case matters here, so Nearest lowers both names first.
int32 EditDistance(const FString& A, const FString& B)
{
	TArray<int32> Row;
	Row.SetNum(B.Len() + 1);
	for (int32 J = 0; J <= B.Len(); ++J) Row[J] = J;
	for (int32 I = 1; I <= A.Len(); ++I)
	{
		int32 Diagonal = Row[0];
		Row[0] = I;
		for (int32 J = 1; J <= B.Len(); ++J)
		{
			// Row[J] is about to be overwritten, but the next column needs its old value as the
			// diagonal, so it is saved first.
			const int32 Above = Row[J];
			Row[J] = FMath::Min(FMath::Min(Row[J] + 1, Row[J - 1] + 1), Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1));
			Diagonal = Above;
		}
	}
	return Row[B.Len()];
}
} // namespace

namespace ContentCatalog
{
// Ops is kept by reference and used again in the destructor, so it must outlive this object. A
// type of size 0 still gets one byte, and alignment is never below 16.
FTypedValue::FTypedValue(const FPropertyValueOps& InOps) : Ops(InOps)
{
	Memory = ::operator new(size_t(FMath::Max(Ops.Size, 1)), std::align_val_t(FMath::Max(Ops.Alignment, 16)));
	Ops.Construct(Memory);
}

FTypedValue::~FTypedValue()
{
	// The value is destroyed before its memory is released. The release must pass the same
	// alignment expression as the allocation in the constructor, so change both together.
	Ops.Destruct(Memory);
	::operator delete(Memory, std::align_val_t(FMath::Max(Ops.Alignment, 16)));
}

TArray<FNamedClass> GetNamedClasses()
{
	// Compiled-in classes are made on first use; the catalog needs every one.
	ProcessNewlyLoadedUObjects();
	TArray<UObject*> Classes;
	GetObjectsOfClass(UClass::StaticClass(), Classes);
	TArray<FNamedClass> Named;
	for (UObject* Object : Classes)
	{
		UClass* Class = static_cast<UClass*>(Object);
		// The base subsystem class itself is not something content calls, so it is excluded here.
		const bool bSubsystem = Class->IsChildOf(UEngineSubsystem::StaticClass()) && Class != UEngineSubsystem::StaticClass();
		// Only functions the class declares itself count, so a class that merely inherits static
		// functions does not become a library. A subsystem that also has static functions gets one
		// entry, marked as a subsystem.
		const bool bLibrary = Class->GetOwnFunctions().ContainsByPredicate(IsLibraryFunction);
		if (bSubsystem || bLibrary) Named.Add({Class, bSubsystem});
	}
	// Subsystems come first, then libraries, each group by name.
	Named.Sort([](const FNamedClass& A, const FNamedClass& B) {
		return A.bSubsystem != B.bSubsystem ? A.bSubsystem : A.Class->GetName() < B.Class->GetName();
	});
	return Named;
}

// The walk goes from the class up to its bases, so when a name occurs twice the most derived
// function is kept and the base's is dropped. The result is sorted by name, which loses that
// order; a null class gives an empty list.
TArray<UFunction*> GetFunctions(const UClass* Class)
{
	TArray<UFunction*> Functions;
	for (const UClass* C = Class; C; C = C->GetSuperClass())
	{
		for (UFunction* Function : C->GetOwnFunctions())
		{
			if (!Functions.ContainsByPredicate([&](const UFunction* F) { return F->GetFName() == Function->GetFName(); })) Functions.Add(Function);
		}
	}
	Functions.Sort([](const UFunction* A, const UFunction* B) { return A->GetName() < B->GetName(); });
	return Functions;
}

// Only multicast delegate properties are events here. A null class gives an empty list.
TArray<FProperty*> GetEvents(const UClass* Class)
{
	TArray<FProperty*> Events;
	for (FProperty* Property : Class ? Class->GetAllProperties() : TArray<FProperty*>())
	{
		if (CastField<FMulticastDelegateProperty>(Property)) Events.Add(Property);
	}
	return Events;
}

// The tests run from the most specific to the most general. A component Mesh owned by Door becomes
// "Door.Mesh"; one without an owner falls through to the later tests, and a null object is "None".
FString ContentName(const UObject* Object, const UWorld* World)
{
	if (!Object) return TEXT("None");
	if (const UActorComponent* Component = Cast<UActorComponent>(Object))
	{
		if (const AActor* Owner = Component->GetOwner()) return ContentName(Owner, World) + TEXT(".") + Component->GetName();
	}
	if (Object->IsA<UEngineSubsystem>()) return Object->GetClass()->GetName();
	if (IsAsset(Object)) return Object->GetPathName();
	return Object->GetName();
}

TArray<FString> LevelObjectsOf(const UWorld* World, const UClass* Class)
{
	TArray<FString> Names;
	for (const UObject* Object : LevelObjects(World))
	{
		if (!Object->IsA(Class)) continue;
		const UActorComponent* Component = Cast<UActorComponent>(Object);
		const AActor* Owner = Component ? Component->GetOwner() : nullptr;
		// A component that is its actor's first of the class goes by the actor's name, as content may give it.
		const UActorComponent* First = nullptr;
		if (Owner)
		{
			for (UActorComponent* Candidate : Owner->GetComponents())
			{
				if (Candidate && Candidate->IsA(Class))
				{
					First = Candidate;
					break;
				}
			}
		}
		// For an object that is no component both First and Component are null and compare equal,
		// so the Owner test is what sends it to ContentName. If Door has Mesh and Mesh2 of the
		// class, in that order, they are listed as "Door" and "Door.Mesh2".
		Names.Add(First == Component && Owner ? Owner->GetName() : ContentName(Object, World));
	}
	return Names;
}

TArray<FString> AssetsOf(const UClass* Class)
{
	TArray<FString> Paths;
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		if (!Plugin->CanContainContent()) continue;
		const FString ContentDir = Plugin->GetContentDir();
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *ContentDir, TEXT("*.zasset"), true, false);
		// Sorting makes the order within a plug-in independent of the order in which the file
		// system returns the files.
		Files.Sort();
		for (const FString& File : Files)
		{
			FContentLoading::FAssetFile Asset;
			if (!FContentLoading::ReadAssetFile(File, Asset)) continue;
			const FString* ClassName = Asset.Find(TEXT("Class"));
			const UClass* AssetClass = ClassName ? FindFirstObject<UClass>(**ClassName) : nullptr;
			// With a class given, a file that names no class, or one that is not found among the
			// loaded classes, is left out. With null, every file that can be read is kept.
			if (Class && !(AssetClass && AssetClass->IsChildOf(Class))) continue;
			// The object path is built from the file's place below the content folder:
			// Maps/Door.zasset, in a plug-in mounted at /Plug/, becomes /Plug/Maps/Door.Door. The
			// mount path is joined without a separator, so it has to end in a slash.
			FString Relative = File.Mid(ContentDir.Len());
			if (Relative.StartsWith(TEXT("/"))) Relative = Relative.Mid(1);
			Relative = Relative.LeftChop(FString(TEXT(".zasset")).Len());
			const FString Package = Plugin->GetMountedAssetPath() + Relative;
			Paths.Add(Package + TEXT(".") + FPaths::GetCleanFilename(Relative));
		}
	}
	return Paths;
}

// Arrays describe their item type by recursion. The other kinds are tested in turn, and what
// matches none, such as a number or a string, is described by its C++ type alone.
FString DescribeExpected(const FProperty* Parameter, const UWorld* World)
{
	if (const FArrayProperty* Array = CastField<FArrayProperty>(Parameter))
	{
		return TEXT("a list (Item,Item,...) of ") + DescribeExpected(Array->Inner, World);
	}
	if (const FObjectProperty* Object = CastField<FObjectProperty>(Parameter))
	{
		const UClass* Class = Object->GetPropertyClass();
		// The property's class can be null; its stored class name is then used, and no candidates
		// are searched for.
		const FString ClassName = Class ? Class->GetName() : Object->PropertyClassName;
		FString Text = Article(ClassName) + ClassName;
		TArray<FString> Candidates;
		FString Where = TEXT("the level has ");
		if (Class && Class->IsChildOf(UActorComponent::StaticClass()))
		{
			Text += TEXT(" of the level, by its actor's name or as <Actor>.<Component>, or None");
			Candidates = LevelObjectsOf(World, Class);
		}
		else if (Class && Class->IsChildOf(AActor::StaticClass()))
		{
			Text += TEXT(" of the level by its name, or None");
			Candidates = LevelObjectsOf(World, Class);
		}
		else
		{
			Text += TEXT(" by its name or its object path (/Mount/Package.Object), or None");
			Where = TEXT("there are ");
			if (Class)
			{
				Candidates = LevelObjectsOf(World, Class);
				TArray<UObject*> Loaded;
				GetObjectsOfClass(Class, Loaded);
				for (const UObject* Found : Loaded)
				{
					// Level objects turn up again among the loaded ones, and a loaded asset turns
					// up again as a file below. Both yield the same name each time, so AddUnique
					// keeps one of each.
					Candidates.AddUnique(ContentName(Found, World));
				}
				for (const FString& Path : AssetsOf(Class)) Candidates.AddUnique(Path);
			}
		}
		return Text + TEXT("; ") + (Candidates.IsEmpty() ? Where + TEXT("none") : Where + JoinShown(Candidates));
	}
	if (const UEnum* Enum = EnumOf(Parameter)) return Enum->GetName() + TEXT(": ") + EnumValues(Enum);
	if (const FStructProperty* Struct = CastField<FStructProperty>(Parameter))
	{
		return FString(TEXT("(Field=Value,...) of ")) + Parameter->GetCPPType() + TEXT(": ") + StructFields(Struct->Struct);
	}
	if (CastField<FBoolProperty>(Parameter)) return TEXT("true or false");
	return Article(Parameter->GetCPPType()) + Parameter->GetCPPType();
}

// Lower scores are nearer, and an exact match scores 0. "Fps" against "TargetFPS" is six
// insertions, so 12, but the containment rule lowers it to 1 + 6 / 4 = 2, level with a single
// wrong letter. Equal scores are ordered by name, and repeated candidates take up only one of the
// Count places.
TArray<FString> Nearest(const FString& Wanted, const TArray<FString>& Candidates, int32 Count)
{
	const FString Lower = Wanted.ToLower();
	TArray<TPair<int32, FString>> Scored;
	for (const FString& Candidate : Candidates)
	{
		const FString Other = Candidate.ToLower();
		int32 Score = EditDistance(Lower, Other) * 2;
		// A name that holds the other ("Fps" in "TargetFPS") is nearer than its letters alone say.
		if (!Lower.IsEmpty() && (Other.Contains(Lower) || Lower.Contains(Other))) Score = FMath::Min(Score, 1 + FMath::Abs(Other.Len() - Lower.Len()) / 4);
		Scored.Add({Score, Candidate});
	}
	Scored.Sort([](const TPair<int32, FString>& A, const TPair<int32, FString>& B) { return A.Key != B.Key ? A.Key < B.Key : A.Value < B.Value; });
	TArray<FString> Names;
	for (int32 Index = 0; Index < Scored.Num() && Names.Num() < Count; ++Index) Names.AddUnique(Scored[Index].Value);
	return Names;
}

// The function sections have to run before the enumerations and structures, because ListFunctions
// fills the lists those sections print.
FString ListEverything(const UWorld* World)
{
	FString Out;
	auto Line = [&Out](const FString& Text) { Out += Text + TEXT("\n"); };
	TArray<UEnum*> Enums;
	TArray<UScriptStruct*> Structs;
	TArray<UClass*> GivenBack;
	auto ListFunctions = [&](const TArray<UFunction*>& Functions) {
		for (UFunction* Function : Functions)
		{
			Line(TEXT("    ") + Signature(Function));
			for (const FProperty* Parameter : Function->GetParameters())
			{
				CollectTypes(Parameter, Enums, Structs);
				const FObjectProperty* Object = CastField<FObjectProperty>(Parameter);
				// Only a result that is itself an object property adds its class; objects inside a
				// returned array or structure do not.
				if (Object && IsResult(Parameter) && Object->GetPropertyClass()) GivenBack.AddUnique(Object->GetPropertyClass());
			}
		}
	};

	Line(TEXT("Functions: <Target>.<Function> Name=Value ...; a parameter left out takes the default shown, else 0, false, \"\" or None;")
		TEXT(" the results after -> are printed and kept for $Name"));
	const TArray<FNamedClass> Named = GetNamedClasses();
	for (const FNamedClass& Entry : Named)
	{
		Line(TEXT("  ") + Entry.Class->GetName() + (Entry.bSubsystem ? TEXT(" (engine subsystem)") : TEXT(" (library)")));
		TArray<UFunction*> Functions = GetFunctions(Entry.Class);
		// A library is called without an instance, so its non-static functions are dropped; a
		// subsystem keeps both kinds.
		if (!Entry.bSubsystem) Functions.RemoveAll([](const UFunction* F) { return !IsLibraryFunction(F); });
		ListFunctions(Functions);
	}
	// The classes of the level's objects, each with the objects that have its functions.
	TArray<UClass*> LevelClasses;
	for (const UObject* Object : LevelObjects(World)) LevelClasses.AddUnique(Object->GetClass());
	for (UClass* Class : LevelClasses)
	{
		const TArray<UFunction*> Functions = GetFunctions(Class);
		if (Functions.IsEmpty()) continue;
		TArray<FString> Objects;
		for (const UObject* Object : LevelObjects(World))
		{
			// The exact class is compared, not IsA, so each object appears under one heading only.
			if (Object->GetClass() == Class) Objects.Add(ContentName(Object, World));
		}
		Line(TEXT("  ") + Class->GetName() + TEXT(" (on the level's ") + JoinShown(Objects) + TEXT(")"));
		ListFunctions(Functions);
	}
	// Objects that calls give back, whose functions a later line calls as $Name.<Function>.
	for (int32 Index = 0; Index < GivenBack.Num(); ++Index)
	{
		// ListFunctions can append to GivenBack while this loop runs, so it goes by index and
		// reads Num again on each turn. Classes reached only through other returned objects are
		// thus listed too, and AddUnique makes the loop end.
		UClass* Class = GivenBack[Index];
		TArray<UFunction*> Functions = GetFunctions(Class);
		Functions.RemoveAll(IsLibraryFunction);
		// Classes already listed through the level or as subsystems are skipped, as are those with
		// nothing to call on an instance.
		if (Functions.IsEmpty() || LevelClasses.Contains(Class) || Class->IsChildOf(UEngineSubsystem::StaticClass())) continue;
		Line(TEXT("  ") + Class->GetName() + TEXT(" (on a value a call gave back, as $Name)"));
		ListFunctions(Functions);
	}

	Line(TEXT("Events: waitevent <Target>.<Event>"));
	for (const FNamedClass& Entry : Named)
	{
		if (!Entry.bSubsystem) continue;
		for (const FProperty* Event : GetEvents(Entry.Class)) Line(TEXT("  ") + Entry.Class->GetName() + TEXT(".") + Event->GetName());
	}
	for (const UObject* Object : LevelObjects(World))
	{
		// Events are listed per object, not per class as functions are, because a wait names one
		// particular object.
		for (const FProperty* Event : GetEvents(Object->GetClass())) Line(TEXT("  ") + ContentName(Object, World) + TEXT(".") + Event->GetName());
	}

	Line(TEXT("Enumerations:"));
	for (const UEnum* Enum : Enums) Line(TEXT("  ") + Enum->GetName() + TEXT(": ") + EnumValues(Enum));
	Line(TEXT("Structures: Name=(Field=Value,...), fields left out keep the defaults shown"));
	for (const UScriptStruct* Struct : Structs)
	{
		// The runner fills this structure in itself, so content has no use for its fields.
		if (Struct->GetName() == TEXT("LatentActionInfo")) continue;
		const FString Fields = StructFields(Struct);
		Line(TEXT("  F") + Struct->GetName() + TEXT(": ") + (Fields.IsEmpty() ? FString(TEXT("no fields content can set")) : Fields));
	}

	Line(TEXT("Level: <Actor>, or <Actor>.<Component>"));
	if (!World || World->GetActors().IsEmpty())
	{
		Line(TEXT("  no actors (-level=Demo loads the demo level)"));
	}
	else
	{
		for (const AActor* Actor : World->GetActors())
		{
			if (!IsValid(Actor)) continue;
			Line(TEXT("  ") + Actor->GetName() + TEXT(": ") + Actor->GetClass()->GetName());
			for (const UActorComponent* Component : Actor->GetComponents())
			{
				if (!IsValid(Component)) continue;
				FString Text = TEXT("    ") + Component->GetName() + TEXT(": ") + Component->GetClass()->GetName();
				const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
				// The stencil value is shown only while the component renders custom depth.
				if (Primitive && Primitive->bRenderCustomDepth) Text += FString::Printf(TEXT(", custom depth stencil %d"), Primitive->CustomDepthStencilValue);
				Line(Text);
			}
		}
	}
	Line(TEXT("Render targets:"));
	// Render targets come from the same level walk, so one whose outer is something other than the
	// world is not listed here.
	for (const UObject* Object : LevelObjects(World))
	{
		if (const UTextureRenderTarget2D* Target = Cast<UTextureRenderTarget2D>(Object))
		{
			Line(FString::Printf(TEXT("  %s: %d x %d, %s"), *ContentName(Target, World), Target->SizeX, Target->SizeY, GetPixelFormatString(Target->GetFormat())));
		}
	}
	Line(TEXT("Assets: object parameters load them by path"));
	for (const FString& Path : AssetsOf(nullptr))
	{
		// ClassName points into Asset, so Asset is declared outside the condition to stay alive
		// until the line is written. If the file cannot be read, or names no class, the path is
		// printed alone.
		FContentLoading::FAssetFile Asset;
		const FString* ClassName = nullptr;
		if (FContentLoading::ReadAssetFile(FContentLoading::GetPackageFileName(FSoftObjectPath(Path).GetLongPackageName()), Asset)) ClassName = Asset.Find(TEXT("Class"));
		Line(TEXT("  ") + Path + (ClassName ? TEXT(": ") + *ClassName : FString()));
	}
	return Out;
}
} // namespace ContentCatalog
