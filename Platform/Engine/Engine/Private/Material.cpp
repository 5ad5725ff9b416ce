/*
 * Loads materials and material instances from text assets and turns them into the plain data that
 * the renderer uses. A material's inputs are expressions over named parameters; CompileExpressions
 * makes a graph of each one that is filled in. BuildRenderDataFor then resolves the parameters,
 * with an instance's overrides if one is given, and evaluates the graphs to constants, or hands
 * over the graph itself for a post-process material. The order of Parameters ties all of this
 * together, since names, widths and values are passed to the graphs as parallel arrays.
 */
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Has to keep the order of Sources in CompileExpressions. The names are also the keys of Compiled,
// by which BuildRenderDataFor looks the graphs up.
const TCHAR* const SurfaceInputs[] = {TEXT("BaseColor"), TEXT("Metallic"), TEXT("Roughness"), TEXT("Specular"), TEXT("EmissiveColor"), TEXT("Opacity")};
}

UMaterial::UMaterial() = default;

bool UMaterial::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	for (const FParameter& P : Parameters)
	{
		// The kind has to match too: a vector parameter of this name is not found as a scalar.
		// OutValue stays untouched when nothing matches.
		if (P.Name == ParameterName && !P.bVector) { OutValue = P.Default.R; return true; }
	}
	return false;
}

bool UMaterial::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	for (const FParameter& P : Parameters)
	{
		if (P.Name == ParameterName && P.bVector) { OutValue = P.Default; return true; }
	}
	return false;
}

// Rebuilds all graphs from the expression strings and stops at the first that fails, with the
// input's name before the message, as in "Roughness: ...". The render proxy is updated only after
// all have compiled.
bool UMaterial::CompileExpressions(FString& OutError)
{
	ParameterNames.Reset();
	for (const FParameter& P : Parameters) ParameterNames.Add(P.Name);
	// Graphs of an earlier compile go first, so an expression that has since been emptied does not
	// keep its old graph.
	Compiled.Empty();
	const bool bPostProcess = MaterialDomain == MD_PostProcess;
	const FString* Sources[] = {&BaseColorExpression, &MetallicExpression, &RoughnessExpression, &SpecularExpression, &EmissiveColorExpression, &OpacityExpression};
	for (int32 I = 0; I < 6; ++I)
	{
		// An empty expression gets no graph, and BuildRenderDataFor keeps the default constant for
		// that input.
		if (Sources[I]->IsEmpty()) continue;
		// Scene inputs are allowed only for the emissive colour of a post-process material;
		// surface inputs are folded to constants, where there is no scene pixel to read.
		const bool bSceneInputs = bPostProcess && FString(SurfaceInputs[I]) == TEXT("EmissiveColor");
		TSharedPtr<FMaterialExpressionGraph> Graph = MakeShared<FMaterialExpressionGraph>().ToSharedPtr();
		FString Error;
		TArray<int32> Widths;
		for (const FParameter& P : Parameters) Widths.Add(P.bVector ? 4 : 1);
		Graph->SetParameterWidths(Widths);
		if (!Graph->Compile(*Sources[I], ParameterNames, bSceneInputs, Error))
		{
			OutError = FString::Printf(TEXT("%s: %s"), SurfaceInputs[I], *Error);
			return false;
		}
		Compiled.Add(SurfaceInputs[I], Graph);
	}
	UpdateRenderProxy();
	return true;
}

TSharedPtr<const FMaterialExpressionGraph> UMaterial::GetCompiledInput(const TCHAR* InputName) const
{
	const TSharedPtr<const FMaterialExpressionGraph>* Found = Compiled.Find(InputName);
	// A null result means that the input has no expression; callers have to test for it.
	return Found ? *Found : TSharedPtr<const FMaterialExpressionGraph>();
}

// Returns one value per parameter, in the order of Parameters that the graphs were compiled with.
// Leaving parameters out or sorting them would shift the values of those behind.
TArray<FLinearColor> UMaterial::ResolveParameterValues(const UMaterialInterface* Instance) const
{
	TArray<FLinearColor> Values;
	for (const FParameter& P : Parameters)
	{
		FLinearColor Value = P.Default;
		if (Instance)
		{
			// Value already holds the default, so the getter's result can be ignored: a parameter
			// without an override keeps it.
			if (P.bVector) Instance->GetVectorParameterValue(P.Name, Value);
			else
			{
				float Scalar = Value.R;
				Instance->GetScalarParameterValue(P.Name, Scalar);
				// A scalar fills all four channels, so 0.5 becomes (0.5, 0.5, 0.5, 0.5) and reads
				// the same through any of them.
				Value = FLinearColor(Scalar, Scalar, Scalar, Scalar);
			}
		}
		else if (!P.bVector)
		{
			Value = FLinearColor(P.Default.R, P.Default.R, P.Default.R, P.Default.R);
		}
		Values.Add(Value);
	}
	return Values;
}

// Starts from the material's default constants and overwrites those whose input has a graph. A
// null Instance gives the material's own values.
FMaterialRenderData UMaterial::BuildRenderDataFor(const UMaterialInterface* Instance) const
{
	FMaterialRenderData Data;
	Data.Domain = MaterialDomain;
	Data.BlendableLocation = BlendableLocation;
	Data.BlendablePriority = BlendablePriority;
	Data.bUnlit = bUnlit;
	Data.ParameterValues = ResolveParameterValues(Instance);
	Data.BaseColor = DefaultBaseColor;
	Data.Metallic = DefaultMetallic;
	Data.Roughness = DefaultRoughness;
	Data.Specular = DefaultSpecular;
	// Without a graph it returns false and leaves Out alone, so that V is not used and the default
	// stays.
	auto Eval = [&](const TCHAR* Name, FLinearColor& Out) {
		if (TSharedPtr<const FMaterialExpressionGraph> Graph = GetCompiledInput(Name)) Out = Graph->EvaluateConstant(Data.ParameterValues);
		else return false;
		return true;
	};
	FLinearColor V;
	if (MaterialDomain == MD_PostProcess)
	{
		// This graph depends on the scene's pixels and cannot be reduced to a constant here, so
		// the renderer gets it together with the parameter values. The surface inputs below are
		// skipped.
		Data.PostProcessGraph = GetCompiledInput(TEXT("EmissiveColor"));
		return Data;
	}
	if (Eval(TEXT("BaseColor"), V)) Data.BaseColor = FLinearColor(V.R, V.G, V.B, 1.0f);
	if (Eval(TEXT("Metallic"), V)) Data.Metallic = V.R;
	if (Eval(TEXT("Roughness"), V)) Data.Roughness = V.R;
	if (Eval(TEXT("Specular"), V)) Data.Specular = V.R;
	if (Eval(TEXT("EmissiveColor"), V)) Data.EmissiveColor = FLinearColor(V.R, V.G, V.B, 0.0f);
	if (Eval(TEXT("Opacity"), V)) Data.Opacity = V.R;
	return Data;
}

FMaterialRenderData UMaterial::BuildRenderData() const
{
	return BuildRenderDataFor(nullptr);
}

UMaterial* UMaterial::GetDefaultMaterial(EMaterialDomain Domain)
{
	// Created at the first call and shared from then on; the root reference keeps it through
	// garbage collections.
	static UMaterial* Default = [] {
		UMaterial* Material = NewObject<UMaterial>(GetTransientPackage(), UMaterial::StaticClass(), FName(TEXT("DefaultMaterial")));
		Material->AddToRoot();
		Material->UpdateRenderProxy();
		return Material;
	}();
	return Default;
}

namespace
{
// Reads one to four numbers separated by commas. "0.5" fills all channels with 0.5, "1,0,0" gives
// (1, 0, 0, 1) with alpha 1, and five numbers are refused.
bool ParseColor(const FString& Text, FLinearColor& Out)
{
	TArray<FString> Parts;
	// Empty parts are dropped, so "1,,0" counts as two numbers, 1 and 0.
	Text.ParseIntoArray(Parts, TEXT(","), true);
	if (Parts.Num() < 1 || Parts.Num() > 4) return false;
	float C[4] = {0, 0, 0, 1};
	for (int32 I = 0; I < Parts.Num(); ++I) C[I] = FCString::Atof(*Parts[I].TrimStartAndEnd());
	if (Parts.Num() == 1) C[1] = C[2] = C[3] = C[0];
	Out = FLinearColor(C[0], C[1], C[2], C[3]);
	return true;
}

// "ScalarParameter Name" / "VectorParameter Name" keys.
bool ParseParameterKey(const FString& Key, bool& bVector, FName& Name)
{
	FString Kind, ParamName;
	// Splits at the first space, so a parameter's name may contain further spaces. Keys without a
	// space, such as "Metallic", are no parameters.
	if (!Key.Split(TEXT(" "), &Kind, &ParamName)) return false;
	ParamName = ParamName.TrimStartAndEnd();
	if (Kind == TEXT("ScalarParameter")) bVector = false;
	else if (Kind == TEXT("VectorParameter")) bVector = true;
	else return false;
	Name = FName(*ParamName);
	return !ParamName.IsEmpty();
}

// Fills a new material from the file's entries. An unknown key or a bad value ends the load with a
// null result and the reason in OutError, so a misspelt key does not go unnoticed.
UObject* LoadMaterial(UObject* Package, FName AssetName, const FContentLoading::FAssetFile& File, FString& OutError)
{
	UMaterial* Material = NewObject<UMaterial>(Package, UMaterial::StaticClass(), AssetName);
	for (const TPair<FString, FString>& Entry : File.Entries)
	{
		const FString& Key = Entry.Key;
		const FString& Value = Entry.Value;
		bool bVector = false;
		FName ParamName;
		// Passed over here, as it would otherwise end as an unknown key.
		if (Key == TEXT("Class")) continue;
		if (Key == TEXT("MaterialDomain"))
		{
			if (Value == TEXT("PostProcess")) Material->MaterialDomain = MD_PostProcess;
			else if (Value == TEXT("Surface")) Material->MaterialDomain = MD_Surface;
			else { OutError = FString::Printf(TEXT("unknown MaterialDomain '%s'"), *Value); return nullptr; }
		}
		else if (Key == TEXT("BlendableLocation"))
		{
			if (Value == TEXT("BeforeTonemapping") || Value == TEXT("SceneColorAfterDOF")) Material->BlendableLocation = BL_SceneColorAfterDOF;
			else if (Value == TEXT("AfterTonemapping") || Value == TEXT("SceneColorAfterTonemapping")) Material->BlendableLocation = BL_SceneColorAfterTonemapping;
			else { OutError = FString::Printf(TEXT("unknown BlendableLocation '%s'"), *Value); return nullptr; }
		}
		else if (Key == TEXT("BlendablePriority")) Material->BlendablePriority = FCString::Atoi(*Value);
		else if (Key == TEXT("ShadingModel")) Material->bUnlit = Value == TEXT("Unlit");
		else if (ParseParameterKey(Key, bVector, ParamName))
		{
			UMaterial::FParameter Parameter;
			Parameter.Name = ParamName;
			Parameter.bVector = bVector;
			if (!ParseColor(Value, Parameter.Default)) { OutError = FString::Printf(TEXT("bad parameter value '%s'"), *Value); return nullptr; }
			// The order in the file becomes the parameter's index in the compiled graphs.
			Material->Parameters.Add(Parameter);
		}
		else if (Key == TEXT("BaseColor")) Material->BaseColorExpression = Value;
		else if (Key == TEXT("Metallic")) Material->MetallicExpression = Value;
		else if (Key == TEXT("Roughness")) Material->RoughnessExpression = Value;
		else if (Key == TEXT("Specular")) Material->SpecularExpression = Value;
		else if (Key == TEXT("EmissiveColor")) Material->EmissiveColorExpression = Value;
		else if (Key == TEXT("Opacity")) Material->OpacityExpression = Value;
		else { OutError = FString::Printf(TEXT("unknown key '%s'"), *Key); return nullptr; }
	}
	// Compiled after the loop, so an expression may use a parameter that stands further down in
	// the file.
	if (!Material->CompileExpressions(OutError)) return nullptr;
	return Material;
}

UObject* LoadMaterialInstance(UObject* Package, FName AssetName, const FContentLoading::FAssetFile& File, FString& OutError)
{
	UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(Package, UMaterialInstanceConstant::StaticClass(), AssetName);
	for (const TPair<FString, FString>& Entry : File.Entries)
	{
		bool bVector = false;
		FName ParamName;
		if (Entry.Key == TEXT("Class")) continue;
		if (Entry.Key == TEXT("Parent"))
		{
			// The parent is loaded at once. The cast gives null both for a missing asset and for
			// one that is no material, and either fails the load.
			Instance->Parent = Cast<UMaterialInterface>(FSoftObjectPath(Entry.Value).TryLoad());
			if (!Instance->Parent) { OutError = FString::Printf(TEXT("parent '%s' is not a material"), *Entry.Value); return nullptr; }
		}
		else if (ParseParameterKey(Entry.Key, bVector, ParamName))
		{
			FLinearColor Value;
			if (!ParseColor(Entry.Value, Value)) { OutError = FString::Printf(TEXT("bad parameter value '%s'"), *Entry.Value); return nullptr; }
			// Overrides are stored by name, without a check that the parent has such a parameter.
			// For a scalar the first number counts.
			if (bVector) Instance->SetVectorParameterValueEditorOnly(ParamName, Value);
			else Instance->SetScalarParameterValueEditorOnly(ParamName, Value.R);
		}
		else { OutError = FString::Printf(TEXT("unknown key '%s'"), *Entry.Key); return nullptr; }
	}
	// Done once at the end, when the parent and all overrides are in place.
	Instance->UpdateRenderProxy();
	return Instance;
}

// Its one global object registers both loaders during static initialisation, before any asset is
// asked for in main.
struct FRegisterMaterialLoaders
{
	FRegisterMaterialLoaders()
	{
		FContentLoading::RegisterLoader(TEXT("Material"), &LoadMaterial);
		FContentLoading::RegisterLoader(TEXT("MaterialInstanceConstant"), &LoadMaterialInstance);
	}
} GRegisterMaterialLoaders;
} // namespace
