/*
 * Compiles a material expression from text into a flat list of register instructions and runs that
 * list over batches of N values. Compile clears the graph and hands it to a parser, which appends
 * one instruction per node after its operands, so Evaluate can run the list front to back. A
 * register is four planes of N floats, and scalars are repeated across the four so that operators
 * need no width checks. Widths are tracked during parsing, mainly so that float2, float3 and
 * float4 know how many components an argument gives. EvaluateConstant is a batch of one with scene
 * inputs at zero.
 */
#include "Materials/MaterialExpressionGraph.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// The position here is the enum value, the bit in UsedInputs, the index into InputWidths and the
// index into the spans given to Evaluate. The assert below checks only the count, so a reordering
// must be made in step everywhere.
const TCHAR* const SceneInputNames[] = {TEXT("PostProcessInput0"), TEXT("SceneDepth"), TEXT("CustomDepth"), TEXT("CustomStencil"),
	TEXT("WorldNormal"), TEXT("BaseColor"), TEXT("Metallic"), TEXT("Roughness"), TEXT("Specular"), TEXT("ScreenUV")};
static_assert(UE_ARRAY_COUNT(SceneInputNames) == int32(EMaterialSceneInput::Num), "one name per scene input");
} // namespace

// Recursive descent over the source; each node becomes an instruction writing a new register.
class FMaterialExpressionParser
{
public:
	using EOp = FMaterialExpressionGraph::EOp;
	// Text and parameter names are held by reference and must outlive the parser.
	FMaterialExpressionParser(FMaterialExpressionGraph& InGraph, const std::u16string& InText, const TArray<FName>& InParams, bool bInScene)
		: Graph(InGraph), Text(InText), Params(InParams), bAllowScene(bInScene) {}

	bool Run(FString& OutError)
	{
		// Parsing may stop before the end of the text: "1 2" yields the register for 1 and then
		// fails here on the 2. The reported column is one past the last character consumed, so a
		// lone unknown name "foo" is reported at column 4.
		const int32 Result = ParseExpr();
		SkipSpace();
		if (Error.IsEmpty() && Pos < Text.size()) Fail(TEXT("unexpected text"));
		if (!Error.IsEmpty())
		{
			OutError = FString::Printf(TEXT("%s at column %d"), *Error, int32(Pos) + 1);
			return false;
		}
		Graph.ResultRegister = uint8(Result);
		return true;
	}

private:
	void Fail(const TCHAR* Message)
	{
		// The first message wins. After a failure the callers still unwind and may call this again
		// with less useful text.
		if (Error.IsEmpty()) Error = Message;
	}
	void SkipSpace()
	{
		while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t')) ++Pos;
	}
	bool Accept(char16_t C)
	{
		SkipSpace();
		if (Pos < Text.size() && Text[Pos] == C) { ++Pos; return true; }
		return false;
	}
	int32 Emit(FMaterialExpressionGraph::FInstruction Instruction, int32 Width)
	{
		// The cap keeps register numbers within 0 to 249, so they fit the uint8 operand fields.
		// The 0 returned on failure is only a placeholder; the recorded error stops the result
		// from being used.
		if (Graph.NumRegisters >= 250) { Fail(TEXT("expression too long")); return 0; }
		Instruction.Dest = uint8(Graph.NumRegisters++);
		Graph.Instructions.Add(Instruction);
		// Widths grows in step with NumRegisters, so a register number is also its index here.
		// This needs NumRegisters to be 0 when parsing begins.
		Widths.Add(Width);
		return Instruction.Dest;
	}
	// The fallback covers placeholder registers returned after an error, when nothing may have
	// been emitted yet.
	int32 WidthOf(int32 Reg) const { return Widths.IsValidIndex(Reg) ? Widths[Reg] : 4; }
	int32 Binary(EOp Op, int32 A, int32 B)
	{
		FMaterialExpressionGraph::FInstruction I;
		I.Op = Op; I.A = uint8(A); I.B = uint8(B); I.NumArgs = 2;
		// The wider operand decides: a scalar times a three-component colour has width 3.
		return Emit(I, FMath::Max(WidthOf(A), WidthOf(B)));
	}
	// Comparisons bind loosest and group from the left, so "3 > 2 > 1" is (3 > 2) > 1, which is 1
	// > 1 and gives 0.
	int32 ParseExpr()
	{
		int32 Left = ParseSum();
		while (Error.IsEmpty())
		{
			SkipSpace();
			// The two-character operators are tried first; otherwise '<' would be taken alone and
			// the '=' would fail as an operand. The characters must be adjacent.
			if (Pos + 1 < Text.size() && Text[Pos] == '<' && Text[Pos + 1] == '=') { Pos += 2; Left = Binary(EOp::LessEqual, Left, ParseSum()); }
			else if (Pos + 1 < Text.size() && Text[Pos] == '>' && Text[Pos + 1] == '=') { Pos += 2; Left = Binary(EOp::GreaterEqual, Left, ParseSum()); }
			else if (Accept('<')) Left = Binary(EOp::Less, Left, ParseSum());
			else if (Accept('>')) Left = Binary(EOp::Greater, Left, ParseSum());
			else break;
		}
		return Left;
	}
	int32 ParseSum()
	{
		// Folding into Left at each step groups from the left: "5 - 2 - 1" is 2, not 4. ParseTerm
		// does the same for '*' and '/'.
		int32 Left = ParseTerm();
		while (Error.IsEmpty())
		{
			if (Accept('+')) Left = Binary(EOp::Add, Left, ParseTerm());
			else if (Accept('-')) Left = Binary(EOp::Sub, Left, ParseTerm());
			else break;
		}
		return Left;
	}
	int32 ParseTerm()
	{
		int32 Left = ParseUnary();
		while (Error.IsEmpty())
		{
			if (Accept('*')) Left = Binary(EOp::Mul, Left, ParseUnary());
			else if (Accept('/')) Left = Binary(EOp::Div, Left, ParseUnary());
			else break;
		}
		return Left;
	}
	int32 ParseUnary()
	{
		if (Accept('-'))
		{
			FMaterialExpressionGraph::FInstruction I;
			// The recursion allows repeated signs. The operand includes its swizzle, so "-a.x"
			// negates a.x, and ParseTerm calling this method makes "2 * -3" valid.
			I.Op = EOp::Neg; I.A = uint8(ParseUnary()); I.NumArgs = 1;
			return Emit(I, WidthOf(I.A));
		}
		return ParsePostfix();
	}
	int32 ParsePostfix()
	{
		int32 Value = ParsePrimary();
		// Spaces may stand before the dot but not after it, since the channel loop does not skip
		// them. Looping lets swizzles chain, as in "a.xyz.y".
		while (Error.IsEmpty() && Accept('.'))
		{
			FMaterialExpressionGraph::FInstruction I;
			I.Op = EOp::Swizzle;
			I.A = uint8(Value);
			int32 Count = 0;
			// At most four letters are taken, from either naming set and freely mixed. A fifth
			// stays unread and is later rejected as unexpected text.
			while (Pos < Text.size() && Count < 4)
			{
				const char16_t C = Text[Pos];
				int32 Channel = -1;
				switch (C)
				{
				case 'x': case 'r': Channel = 0; break;
				case 'y': case 'g': Channel = 1; break;
				case 'z': case 'b': Channel = 2; break;
				case 'w': case 'a': Channel = 3; break;
				default: break;
				}
				// This leaves the while loop, not the switch, and keeps the character for the
				// caller.
				if (Channel < 0) break;
				I.Swizzle[Count++] = uint8(Channel);
				++Pos;
			}
			if (Count == 0) { Fail(TEXT("bad swizzle")); return 0; }
			// A shorter swizzle repeats its last channel, so the value widens like a scalar.
			for (int32 K = Count; K < 4; ++K) I.Swizzle[K] = I.Swizzle[Count - 1];
			// Evaluate needs the count because a three-channel swizzle has its fourth component
			// set to 1 instead of the repeated channel. For "a.xy" the stored channels are 0, 1,
			// 1, 1.
			I.Index = Count;
			Value = Emit(I, Count);
		}
		return Value;
	}
	int32 ParsePrimary()
	{
		SkipSpace();
		if (Pos >= Text.size()) { Fail(TEXT("expression ends early")); return 0; }
		const char16_t C = Text[Pos];
		if (C == '(')
		{
			++Pos;
			const int32 Inner = ParseExpr();
			if (!Accept(')')) Fail(TEXT("')' expected"));
			return Inner;
		}
		if ((C >= '0' && C <= '9') || C == '.')
		{
			std::string Number;
			// A sign belongs to the number only straight after an exponent letter: "1e-3" is one
			// literal, while "1-3" stops before the minus. The first character is a digit or a
			// dot, so Text[Pos - 1] is read only after at least one character was consumed.
			while (Pos < Text.size() && ((Text[Pos] >= '0' && Text[Pos] <= '9') || Text[Pos] == '.' || Text[Pos] == 'e' || Text[Pos] == 'E' ||
				((Text[Pos] == '-' || Text[Pos] == '+') && (Text[Pos - 1] == 'e' || Text[Pos - 1] == 'E'))))
			{
				Number += char(Text[Pos++]);
			}
			FMaterialExpressionGraph::FInstruction I;
			I.Op = EOp::Const;
			const float V = float(std::strtod(Number.c_str(), nullptr));
			// Filling the four components lets a literal combine with operands of other widths,
			// although its recorded width is 1.
			for (float& X : I.Value) X = V;
			return Emit(I, 1);
		}
		if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_')) { Fail(TEXT("unexpected character")); return 0; }
		std::u16string Name;
		while (Pos < Text.size() && ((Text[Pos] >= 'a' && Text[Pos] <= 'z') || (Text[Pos] >= 'A' && Text[Pos] <= 'Z') || (Text[Pos] >= '0' && Text[Pos] <= '9') || Text[Pos] == '_'))
		{
			Name += Text[Pos++];
		}
		const FString NameString(Name.c_str());
		// The parenthesis decides between a call and a plain name, so a parameter may share its
		// name with a function. Scene inputs are looked up before parameters and win if the names
		// match.
		if (Accept('(')) return ParseCall(NameString);
		for (int32 I = 0; I < int32(EMaterialSceneInput::Num); ++I)
		{
			if (NameString == SceneInputNames[I])
			{
				if (!bAllowScene) { Fail(TEXT("scene inputs are for post-process materials")); return 0; }
				FMaterialExpressionGraph::FInstruction Instruction;
				Instruction.Op = EOp::Input;
				Instruction.Index = I;
				Graph.UsedInputs |= 1u << I;
				// Indexed like SceneInputNames: WorldNormal at index 4 has width 3, ScreenUV at
				// index 9 has width 2.
				static const int32 InputWidths[] = {4, 1, 1, 1, 3, 3, 1, 1, 1, 2};
				return Emit(Instruction, InputWidths[I]);
			}
		}
		for (int32 I = 0; I < Params.Num(); ++I)
		{
			if (Params[I] == FName(*NameString))
			{
				FMaterialExpressionGraph::FInstruction Instruction;
				Instruction.Op = EOp::Param;
				// The instruction stores the position in the name list, so the values given to
				// Evaluate must be in the same order. ParameterWidths must be filled before
				// compiling to have an effect.
				Instruction.Index = I;
				return Emit(Instruction, Graph.ParameterWidths.IsValidIndex(I) ? Graph.ParameterWidths[I] : 4);
			}
		}
		Fail(TEXT("unknown name"));
		return 0;
	}
	// Entered with the opening parenthesis already consumed; consumes the closing one.
	int32 ParseCall(const FString& Name)
	{
		// MaxArgs must not exceed 4, the size of Args and the number of operand fields in an
		// instruction.
		struct FFunc { const TCHAR* Name; EOp Op; int32 MinArgs, MaxArgs; };
		static const FFunc Funcs[] = {
			{TEXT("float2"), EOp::Make, 1, 2}, {TEXT("float3"), EOp::Make, 1, 3}, {TEXT("float4"), EOp::Make, 1, 4},
			{TEXT("min"), EOp::Min, 2, 2}, {TEXT("max"), EOp::Max, 2, 2}, {TEXT("clamp"), EOp::Clamp, 3, 3},
			{TEXT("saturate"), EOp::Saturate, 1, 1}, {TEXT("lerp"), EOp::Lerp, 3, 3}, {TEXT("abs"), EOp::Abs, 1, 1},
			{TEXT("frac"), EOp::Frac, 1, 1}, {TEXT("floor"), EOp::Floor, 1, 1}, {TEXT("ceil"), EOp::Ceil, 1, 1},
			{TEXT("pow"), EOp::Pow, 2, 2}, {TEXT("sqrt"), EOp::Sqrt, 1, 1}, {TEXT("sin"), EOp::Sin, 1, 1}, {TEXT("cos"), EOp::Cos, 1, 1},
			{TEXT("dot"), EOp::Dot, 2, 2}, {TEXT("length"), EOp::Length, 1, 1}, {TEXT("step"), EOp::Step, 2, 2},
			{TEXT("select"), EOp::Select, 3, 3},
		};
		const FFunc* Func = nullptr;
		for (const FFunc& F : Funcs)
		{
			if (Name == F.Name) { Func = &F; break; }
		}
		if (!Func) { Fail(TEXT("unknown function")); return 0; }
		int32 Args[4] = {0, 0, 0, 0};
		int32 NumArgs = 0;
		if (!Accept(')'))
		{
			do
			{
				// Checked before parsing the argument, which keeps the write below inside Args.
				if (NumArgs >= Func->MaxArgs) { Fail(TEXT("too many arguments")); return 0; }
				Args[NumArgs++] = ParseExpr();
			} while (Error.IsEmpty() && Accept(','));
			if (!Accept(')')) { Fail(TEXT("')' expected")); return 0; }
		}
		if (NumArgs < Func->MinArgs) { Fail(TEXT("too few arguments")); return 0; }
		FMaterialExpressionGraph::FInstruction I;
		I.Op = Func->Op;
		I.A = uint8(Args[0]); I.B = uint8(Args[1]); I.C = uint8(Args[2]); I.D = uint8(Args[3]);
		I.NumArgs = uint8(NumArgs);
		int32 Width = 1;
		for (int32 Arg = 0; Arg < NumArgs; ++Arg) Width = FMath::Max(Width, WidthOf(Args[Arg]));
		if (Func->Op == EOp::Make)
		{
			// The digit after "float" is the width, so "float3" gives 3. A function using Make
			// must keep that name shape.
			I.Index = int32(Name[5] - '0');
			Width = I.Index;
			// Make has no channels to select, so its Swizzle slots carry argument widths. For
			// float4(BaseColor, 0.5) they are 3 and 1.
			for (int32 Arg = 0; Arg < NumArgs; ++Arg) I.Swizzle[Arg] = uint8(WidthOf(Args[Arg]));
		}
		else if (Func->Op == EOp::Dot || Func->Op == EOp::Length) Width = 1;
		else if (Func->Op == EOp::Lerp || Func->Op == EOp::Clamp || Func->Op == EOp::Select) Width = FMath::Max(WidthOf(Args[0]), WidthOf(Args[1]));
		return Emit(I, Width);
	}

	FMaterialExpressionGraph& Graph;
	const std::u16string& Text;
	const TArray<FName>& Params;
	bool bAllowScene;
	// Index of the next unread character; it only moves forward.
	size_t Pos = 0;
	// Also the stop flag: the operator loops run only while it is empty.
	FString Error;
	TArray<int32> Widths;
};

bool FMaterialExpressionGraph::Compile(const FString& InSource, const TArray<FName>& ParameterNames, bool bAllowSceneInputs, FString& OutError)
{
	Source = InSource;
	// The parser appends to the list and numbers registers from NumRegisters, so both must start
	// empty.
	Instructions.Reset();
	NumRegisters = 0;
	UsedInputs = 0;
	const std::u16string Text(*InSource);
	FMaterialExpressionParser Parser(*this, Text, ParameterNames, bAllowSceneInputs);
	if (!Parser.Run(OutError))
	{
		// Dropping the partial list makes a later Evaluate return at once instead of running half
		// an expression.
		Instructions.Reset();
		return false;
	}
	return true;
}

// Inputs is indexed by scene input, and each plane that is present must hold N floats. Scratch may
// be kept between calls to save allocations; it grows when needed and is never shrunk here.
void FMaterialExpressionGraph::Evaluate(int32 N, const FMaterialInputSpan* Inputs, const TArray<FLinearColor>& ParameterValues,
	float* OutPlanes[4], TArray<float>& Scratch) const
{
	// The output planes are left untouched in this case, so callers must give them defaults.
	if (N <= 0 || Instructions.Num() == 0) return;
	const int32 Needed = NumRegisters * 4 * N;
	// Uninitialised memory is enough, because each instruction writes its whole register before a
	// later one reads it. Three registers with N = 64 need 3 * 4 * 64 = 768 floats.
	if (Scratch.Num() < Needed) Scratch.SetNumUninitialized(Needed);
	float* Regs = Scratch.GetData();
	// With N = 64, component 1 of register 2 starts at (2 * 4 + 1) * 64 = 576.
	auto Reg = [&](int32 R, int32 C) { return Regs + (R * 4 + C) * N; };
	for (const FInstruction& I : Instructions)
	{
		// The destination is always a new register, so an instruction never overwrites its own
		// operands.
		float* D[4] = {Reg(I.Dest, 0), Reg(I.Dest, 1), Reg(I.Dest, 2), Reg(I.Dest, 3)};
		auto Unary = [&](auto&& F) {
			for (int32 C = 0; C < 4; ++C)
			{
				const float* A = Reg(I.A, C);
				float* Out = D[C];
				for (int32 K = 0; K < N; ++K) Out[K] = F(A[K]);
			}
		};
		auto BinaryOp = [&](auto&& F) {
			for (int32 C = 0; C < 4; ++C)
			{
				const float* A = Reg(I.A, C);
				const float* B = Reg(I.B, C);
				float* Out = D[C];
				for (int32 K = 0; K < N; ++K) Out[K] = F(A[K], B[K]);
			}
		};
		switch (I.Op)
		{
		case EOp::Const:
			for (int32 C = 0; C < 4; ++C) std::fill(D[C], D[C] + N, I.Value[C]);
			break;
		case EOp::Param:
		{
			// A parameter without a value reads as zero in the four components, alpha included.
			const FLinearColor V = ParameterValues.IsValidIndex(I.Index) ? ParameterValues[I.Index] : FLinearColor(0, 0, 0, 0);
			const float Values[4] = {V.R, V.G, V.B, V.A};
			for (int32 C = 0; C < 4; ++C) std::fill(D[C], D[C] + N, Values[C]);
			break;
		}
		case EOp::Input:
		{
			const FMaterialInputSpan& Span = Inputs[I.Index];
			// Scalars widen to every component; a missing fourth component of a colour reads 1.
			const bool bScalar = Span.Planes[1] == nullptr;
			// A two-plane input such as ScreenUV reads 0 in the third component and 1 in the
			// fourth.
			for (int32 C = 0; C < 4; ++C)
			{
				const float* Src = bScalar ? Span.Planes[0] : Span.Planes[C];
				if (Src) std::copy(Src, Src + N, D[C]);
				else std::fill(D[C], D[C] + N, C == 3 ? 1.0f : 0.0f);
			}
			break;
		}
		case EOp::Add: BinaryOp([](float A, float B) { return A + B; }); break;
		case EOp::Sub: BinaryOp([](float A, float B) { return A - B; }); break;
		case EOp::Mul: BinaryOp([](float A, float B) { return A * B; }); break;
		// Division by zero yields 0, which keeps infinities out of later steps.
		case EOp::Div: BinaryOp([](float A, float B) { return B != 0.0f ? A / B : 0.0f; }); break;
		case EOp::Min: BinaryOp([](float A, float B) { return A < B ? A : B; }); break;
		case EOp::Max: BinaryOp([](float A, float B) { return A > B ? A : B; }); break;
		// A negative base counts as 0, since a fractional power of it would be NaN; pow(-2, 2)
		// therefore gives 0, not 4.
		case EOp::Pow: BinaryOp([](float A, float B) { return std::pow(A > 0.0f ? A : 0.0f, B); }); break;
		case EOp::Step: BinaryOp([](float Edge, float X) { return X >= Edge ? 1.0f : 0.0f; }); break;
		case EOp::Less: BinaryOp([](float A, float B) { return A < B ? 1.0f : 0.0f; }); break;
		case EOp::Greater: BinaryOp([](float A, float B) { return A > B ? 1.0f : 0.0f; }); break;
		case EOp::LessEqual: BinaryOp([](float A, float B) { return A <= B ? 1.0f : 0.0f; }); break;
		case EOp::GreaterEqual: BinaryOp([](float A, float B) { return A >= B ? 1.0f : 0.0f; }); break;
		case EOp::Neg: Unary([](float A) { return -A; }); break;
		case EOp::Saturate: Unary([](float A) { return A < 0.0f ? 0.0f : (A > 1.0f ? 1.0f : A); }); break;
		case EOp::Abs: Unary([](float A) { return std::fabs(A); }); break;
		// The result is never negative: for -0.25 the floor is -1, giving 0.75.
		case EOp::Frac: Unary([](float A) { return A - std::floor(A); }); break;
		case EOp::Floor: Unary([](float A) { return std::floor(A); }); break;
		case EOp::Ceil: Unary([](float A) { return std::ceil(A); }); break;
		case EOp::Sqrt: Unary([](float A) { return std::sqrt(A > 0.0f ? A : 0.0f); }); break;
		case EOp::Sin: Unary([](float A) { return std::sin(A); }); break;
		case EOp::Cos: Unary([](float A) { return std::cos(A); }); break;
		case EOp::Clamp:
		case EOp::Lerp:
		case EOp::Select:
			for (int32 C = 0; C < 4; ++C)
			{
				const float* A = Reg(I.A, C);
				const float* B = Reg(I.B, C);
				const float* X = Reg(I.C, C);
				float* Out = D[C];
				// Clamp tests the lower bound first, so clamp(0, 5, 3) gives 5. Lerp does not
				// limit its weight: lerp(0, 10, 1.5) is 15. Select chooses for each component
				// separately, with nonzero meaning the second argument.
				if (I.Op == EOp::Clamp)
					for (int32 K = 0; K < N; ++K) Out[K] = A[K] < B[K] ? B[K] : (A[K] > X[K] ? X[K] : A[K]);
				else if (I.Op == EOp::Lerp)
					for (int32 K = 0; K < N; ++K) Out[K] = A[K] + (B[K] - A[K]) * X[K];
				else
					for (int32 K = 0; K < N; ++K) Out[K] = A[K] != 0.0f ? B[K] : X[K];
			}
			break;
		case EOp::Dot:
		case EOp::Length:
		{
			// Over the first three components (the engine's dot of float3s, which the scene inputs are).
			const float* A[3] = {Reg(I.A, 0), Reg(I.A, 1), Reg(I.A, 2)};
			// Length has no second operand, so it is the root of the register's dot with itself.
			const uint8 Other = I.Op == EOp::Dot ? I.B : I.A;
			const float* B[3] = {Reg(Other, 0), Reg(Other, 1), Reg(Other, 2)};
			for (int32 K = 0; K < N; ++K)
			{
				float S = A[0][K] * B[0][K] + A[1][K] * B[1][K] + A[2][K] * B[2][K];
				if (I.Op == EOp::Length) S = std::sqrt(S);
				D[0][K] = D[1][K] = D[2][K] = D[3][K] = S;
			}
			break;
		}
		case EOp::Make:
		{
			// Components are taken in order from the arguments' leading components (a scalar gives one).
			const uint8 ArgRegs[4] = {I.A, I.B, I.C, I.D};
			int32 Out = 0;
			const int32 Width = I.Index;
			for (int32 Arg = 0; Arg < I.NumArgs && Out < Width; ++Arg)
			{
				// An argument gives its own components; a lone argument fills the whole width.
				const int32 Give = I.NumArgs == 1 ? Width : FMath::Max(1, int32(I.Swizzle[Arg]));
				for (int32 C = 0; C < Give && Out < Width; ++C, ++Out) std::copy(Reg(ArgRegs[Arg], C), Reg(ArgRegs[Arg], C) + N, D[Out]);
			}
			// Components the arguments did not reach become 0, and the fourth becomes 1: float2(3,
			// 4) is stored as 3, 4, 0, 1.
			for (; Out < 4; ++Out) std::fill(D[Out], D[Out] + N, Out == 3 ? 1.0f : 0.0f);
			if (Width == 1)
				for (int32 C = 1; C < 4; ++C) std::copy(D[0], D[0] + N, D[C]);
			break;
		}
		case EOp::Swizzle:
			for (int32 C = 0; C < 4; ++C) std::copy(Reg(I.A, I.Swizzle[C]), Reg(I.A, I.Swizzle[C]) + N, D[C]);
			if (I.Index == 3) std::fill(D[3], D[3] + N, 1.0f);
			break;
		}
	}
	for (int32 C = 0; C < 4; ++C)
	{
		// A null plane means the caller does not want that component.
		if (OutPlanes[C]) std::copy(Reg(ResultRegister, C), Reg(ResultRegister, C) + N, OutPlanes[C]);
	}
}

FLinearColor FMaterialExpressionGraph::EvaluateConstant(const TArray<FLinearColor>& ParameterValues) const
{
	float R = 0, G = 0, B = 0, A = 0;
	float* Out[4] = {&R, &G, &B, &A};
	FMaterialInputSpan Inputs[int32(EMaterialSceneInput::Num)];
	static const float Zero = 0.0f;
	// A span with only its first plane is read as a scalar, so scene inputs become 0 in the four
	// components. One float is enough because N is 1.
	for (FMaterialInputSpan& Span : Inputs) Span.Planes[0] = &Zero;
	TArray<float> Scratch;
	Evaluate(1, Inputs, ParameterValues, Out, Scratch);
	return FLinearColor(R, G, B, A);
}
