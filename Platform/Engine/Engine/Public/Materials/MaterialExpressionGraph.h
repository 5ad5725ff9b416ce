// A material's expression graph, as its content file writes it: one expression over constants, the material's
// parameters and (for post-process materials) the scene textures, compiled into a short program of operations on
// four-component registers. The program runs over spans of pixels (one operation over the whole span at a time),
// so a post-process pass costs a few loops per operation and no call per pixel.
//
// Grammar: expr := term (('+'|'-') term)*; term := unary (('*'|'/') unary)*; unary := '-' unary | postfix;
// postfix := primary ('.' swizzle)*; primary := number | name | name '(' args ')' | '(' expr ')'; comparisons
// (<, >, <=, >=) give 1 or 0 per component. Functions: float2, float3, float4 (constructors), min, max, clamp,
// saturate, lerp, abs, frac, floor, ceil, pow, sqrt, sin, cos, dot, length, step, select(cond, a, b).
// Scene inputs (post-process only): PostProcessInput0 (float4, the colour the pass receives), SceneDepth and
// CustomDepth (float, world units along the view direction; custom depth is 0 where nothing renders custom depth),
// CustomStencil (float, 0..255), WorldNormal (float3, unit length), BaseColor (float3), Metallic, Roughness,
// Specular (float) and ScreenUV (float2, 0..1 over the view). Swizzles: x y z w / r g b a; a scalar widens to
// every component it meets.
#pragma once

#include "CoreMinimal.h"

enum class EMaterialSceneInput : uint8
{
	PostProcessInput0,
	SceneDepth,
	CustomDepth,
	CustomStencil,
	WorldNormal,
	BaseColor,
	Metallic,
	Roughness,
	Specular,
	ScreenUV,
	Num,
};

// Four floats per pixel, in planes: Planes[c][i] is component c of pixel i. A plane may be null when the
// input has fewer components (its missing components read as 0, the fourth of a colour as 1).
struct FMaterialInputSpan
{
	const float* Planes[4] = {nullptr, nullptr, nullptr, nullptr};
};

class ENGINE_API FMaterialExpressionGraph
{
public:
	enum class EOp : uint8
	{
		Const, Input, Param, Add, Sub, Mul, Div, Neg, Min, Max, Clamp, Saturate, Lerp, Abs, Frac, Floor, Ceil, Pow,
		Sqrt, Sin, Cos, Dot, Length, Step, Less, Greater, LessEqual, GreaterEqual, Select, Make, Swizzle,
	};
	struct FInstruction
	{
		EOp Op = EOp::Const;
		uint8 Dest = 0;
		uint8 A = 0, B = 0, C = 0, D = 0;
		uint8 NumArgs = 0;
		uint8 Swizzle[4] = {0, 1, 2, 3};
		int32 Index = 0;
		float Value[4] = {0, 0, 0, 0};
	};

	// Parses Source. ParameterNames are the names the expression may use for the material's parameters (their
	// values are passed to Evaluate in this order). False with a message in OutError on a syntax error or an
	// unknown name; bAllowSceneInputs false rejects the scene inputs (surface materials).
	bool Compile(const FString& Source, const TArray<FName>& ParameterNames, bool bAllowSceneInputs, FString& OutError);

	// Components of each parameter (1 for a scalar, 4 for a vector; 4 when not set), for the constructors.
	void SetParameterWidths(const TArray<int32>& InWidths) { ParameterWidths = InWidths; }

	bool IsValid() const { return Instructions.Num() > 0; }
	const FString& GetSource() const { return Source; }
	// Which scene inputs the expression reads (bit i for EMaterialSceneInput i).
	uint32 GetUsedInputs() const { return UsedInputs; }
	int32 GetNumRegisters() const { return NumRegisters; }

	// Any thread: evaluates NumPixels pixels. Inputs has one span per EMaterialSceneInput; ParameterValues one
	// colour per parameter name given to Compile. Out receives four planes of NumPixels floats. Scratch is reused
	// between calls (one per thread).
	void Evaluate(int32 NumPixels, const FMaterialInputSpan* Inputs, const TArray<FLinearColor>& ParameterValues,
		float* OutPlanes[4], TArray<float>& Scratch) const;
	// The value of an expression that reads no scene input.
	FLinearColor EvaluateConstant(const TArray<FLinearColor>& ParameterValues) const;

private:
	FString Source;
	TArray<FInstruction> Instructions;
	int32 NumRegisters = 0;
	uint8 ResultRegister = 0;
	uint32 UsedInputs = 0;
	TArray<int32> ParameterWidths;
	friend class FMaterialExpressionParser;
};
