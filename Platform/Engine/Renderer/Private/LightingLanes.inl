// The shading lanes, written once over a lane type: Lighting.cpp includes this inside a namespace that defines
// FFloats and FInts, their operations and LANES_TARGET (the instruction set the functions are compiled for). Each
// lane takes the same operations in the same order whatever the width, so every width gives the same bits.

// 1 / sqrt(X) and 1 / X from the estimate instructions with one Newton step (about 23 bits).
LANES_TARGET inline FFloats InvSqrt(FFloats X)
{
	const FFloats E = RSqrtEstimate(X);
	return Mul(Mul(Splat(0.5f), E), Sub(Splat(3.0f), Mul(Mul(X, E), E)));
}
LANES_TARGET inline FFloats Reciprocal(FFloats X)
{
	const FFloats E = RcpEstimate(X);
	return Mul(E, Sub(Splat(2.0f), Mul(X, E)));
}

// LobePow on a lane each, the same steps as the scalar form.
LANES_TARGET inline FFloats LobePowLanes(FFloats X, FFloats Y)
{
	const FFloats Safe = Max(X, Splat(1e-30f));
	const FInts Bits = AsInts(Safe);
	FFloats M = AsFloats(IOr(IAnd(Bits, ISplat(0x007FFFFF)), ISplat(0x3F800000)));
	const FFloats High = Greater(M, Splat(1.41421356f));
	M = Mul(M, Or(And(High, Splat(0.5f)), AndNot(High, Splat(1.0f))));
	const FFloats Exponent = Add(ToFloats(ISub(ShiftRight23(Bits), ISplat(127))), And(High, Splat(1.0f)));
	const FFloats One = Splat(1.0f);
	const FFloats T = Mul(Sub(M, One), Reciprocal(Add(M, One))), T2 = Mul(T, T);
	FFloats Series = Add(Splat(0.5770780164f), Mul(T2, Splat(0.4121985831f)));
	Series = Add(Splat(0.9617966939f), Mul(T2, Series));
	Series = Add(Splat(2.8853900818f), Mul(T2, Series));
	const FFloats Raw = Mul(Add(Exponent, Mul(T, Series)), Y);
	const FFloats E = Min(Max(Raw, Splat(-24.0f)), Zero());
	const FInts Truncated = Truncate(E);
	// Truncation rounds negatives up: one less where it did (the mask is -1).
	const FInts Whole = IAdd(Truncated, AsInts(Greater(ToFloats(Truncated), E)));
	const FFloats F = Sub(E, ToFloats(Whole));
	FFloats P = Add(Splat(0.0013333558f), Mul(F, Splat(0.0001540353f)));
	P = Add(Splat(0.0096181291f), Mul(F, P));
	P = Add(Splat(0.0555041087f), Mul(F, P));
	P = Add(Splat(0.2402265070f), Mul(F, P));
	P = Add(Splat(0.6931471806f), Mul(F, P));
	P = Add(One, Mul(F, P));
	const FFloats Scale = AsFloats(ShiftLeft23(IAdd(Whole, ISplat(127))));
	const FFloats Valid = And(Greater(X, Zero()), Greater(Raw, Splat(-24.0f)));
	return And(Valid, Mul(P, Scale));
}

// One light over the row's pixels from First while a whole group of lanes fits; returns where it stopped.
// bSkipUnlit: the light's specular scale is finite and its direction's parts below 1e17 (see below).
template <bool bPoint>
LANES_TARGET int32 AccumulateLightLanes(int32 First, const FShadingLight& Light, const FLightRow& Row, bool bSkipUnlit)
{
	const float* const* Rows = Row.Rows;
	const float* __restrict DR = Rows[DiffR];
	const float* __restrict DG = Rows[DiffG];
	const float* __restrict DB = Rows[DiffB];
	const float* __restrict SR = Rows[SpecR];
	const float* __restrict SG = Rows[SpecG];
	const float* __restrict SB = Rows[SpecB];
	const float* __restrict Pw = Rows[Power];
	const float* __restrict Nm = Rows[Norm];
	const float* __restrict PX = Rows[PosX];
	const float* __restrict PY = Rows[PosY];
	const float* __restrict PZ = Rows[PosZ];
	const float* __restrict VX = Rows[ViewX];
	const float* __restrict VY = Rows[ViewY];
	const float* __restrict VZ = Rows[ViewZ];
	const float* __restrict Mask = Rows[Lit];
	const float* __restrict NX = Row.NX;
	const float* __restrict NY = Row.NY;
	const float* __restrict NZ = Row.NZ;
	float* __restrict OutR = Row.OutR;
	float* __restrict OutG = Row.OutG;
	float* __restrict OutB = Row.OutB;
	// The light's numbers splatted once: the loop then reads nothing but its rows.
	const FFloats LR = Splat(Light.Color[0]), LG = Splat(Light.Color[1]), LB = Splat(Light.Color[2]);
	const FFloats DirX = Splat(Light.ToLight[0]), DirY = Splat(Light.ToLight[1]), DirZ = Splat(Light.ToLight[2]);
	const FFloats LightX = Splat(Light.Position[0]), LightY = Splat(Light.Position[1]), LightZ = Splat(Light.Position[2]);
	const FFloats Radius = Splat(Light.Radius), InvRadius = Splat(Light.InvRadius), SpecularScale = Splat(Light.SpecularScale);
	const FFloats Nothing = Zero();
	// What a pixel without light adds: its surface inputs are +0 (the surface pass writes them so), its weight
	// is then +0 wherever max(N.L, 0) times the attenuation is finite, which it is while |N|'s parts stay below
	// 1e17, and so is its colour sum; the light's colour times that +0 is all it adds.
	const FFloats UnlitR = Mul(Nothing, LR), UnlitG = Mul(Nothing, LG), UnlitB = Mul(Nothing, LB);
	const FFloats NormalBound = Splat(1e17f);
	for (; First + Lanes <= Row.Width; First += Lanes)
	{
		const int32 X = First;
		const FFloats Nx = Load(NX + X), Ny = Load(NY + X), Nz = Load(NZ + X);
		if (bSkipUnlit && AllZeroBits(Load(Mask + X)) &&
			AllTrue(And(And(Less(Abs(Nx), NormalBound), Less(Abs(Ny), NormalBound)), Less(Abs(Nz), NormalBound))))
		{
			Store(OutR + X, Add(Load(OutR + X), UnlitR));
			Store(OutG + X, Add(Load(OutG + X), UnlitG));
			Store(OutB + X, Add(Load(OutB + X), UnlitB));
			continue;
		}
		FFloats Lx = DirX, Ly = DirY, Lz = DirZ;
		FFloats Attenuation = Splat(1.0f);
		if constexpr (bPoint)
		{
			Lx = Sub(LightX, Load(PX + X));
			Ly = Sub(LightY, Load(PY + X));
			Lz = Sub(LightZ, Load(PZ + X));
			const FFloats Dist2 = Add(Add(Mul(Lx, Lx), Mul(Ly, Ly)), Mul(Lz, Lz));
			const FFloats InvDist = InvSqrt(Max(Dist2, Splat(1e-12f)));
			const FFloats Dist = Mul(Dist2, InvDist);
			Lx = Mul(Lx, InvDist); Ly = Mul(Ly, InvDist); Lz = Mul(Lz, InvDist);
			const FFloats Fraction = Mul(Dist, InvRadius);
			const FFloats Window = Sub(Splat(1.0f), Mul(Fraction, Fraction));
			const FFloats Falloff = Mul(Mul(Window, Window), Reciprocal(Max(Mul(Dist2, Splat(1e-4f)), Splat(0.01f))));
			Attenuation = And(And(Less(Dist, Radius), Greater(Dist, Nothing)), Falloff);
		}
		const FFloats NdotL = Add(Add(Mul(Nx, Lx), Mul(Ny, Ly)), Mul(Nz, Lz));
		const FFloats Hx = Add(Lx, Load(VX + X)), Hy = Add(Ly, Load(VY + X)), Hz = Add(Lz, Load(VZ + X));
		const FFloats HLength2 = Add(Add(Mul(Hx, Hx), Mul(Hy, Hy)), Mul(Hz, Hz));
		const FFloats InvH = InvSqrt(Max(HLength2, Splat(1e-12f)));
		const FFloats NdotH = Max(Nothing, Mul(Add(Add(Mul(Nx, Hx), Mul(Ny, Hy)), Mul(Nz, Hz)), InvH));
		const FFloats SpecularTerm = Mul(Mul(Load(Nm + X), LobePowLanes(NdotH, Load(Pw + X))), SpecularScale);
		const FFloats Scale = Mul(Mul(Max(NdotL, Nothing), Attenuation), Load(Mask + X));
		const FFloats SumR = Add(Load(DR + X), Mul(Load(SR + X), SpecularTerm));
		const FFloats SumG = Add(Load(DG + X), Mul(Load(SG + X), SpecularTerm));
		const FFloats SumB = Add(Load(DB + X), Mul(Load(SB + X), SpecularTerm));
		Store(OutR + X, Add(Load(OutR + X), Mul(Mul(SumR, Scale), LR)));
		Store(OutG + X, Add(Load(OutG + X), Mul(Mul(SumG, Scale), LG)));
		Store(OutB + X, Add(Load(OutB + X), Mul(Mul(SumB, Scale), LB)));
	}
	return First;
}

// FSkyDome::At on a lane each: FMath::Max(A, B) keeps A unless A < B, as Max(B, A) of the lanes does;
// FMath::Min(A, B) is Min(A, B) of the lanes; negation flips the sign bit as the scalar code does.
struct FDomeLanes
{
	FFloats Horizon[3], Sky[3], Earth[3];

	LANES_TARGET explicit FDomeLanes(const FSkyDome& Dome)
	{
		for (int32 K = 0; K < 3; ++K)
		{
			Horizon[K] = Splat(Dome.Horizon[K]);
			Sky[K] = Splat(Dome.Zenith[K] - Dome.Horizon[K]);
			Earth[K] = Splat(Dome.Ground[K] - Dome.Horizon[K]);
		}
	}
	LANES_TARGET void At(FFloats Z, FFloats& R, FFloats& G, FFloats& B) const
	{
		const FFloats Rise = Sqrt(Max(Zero(), Z)), Fall = Min(Splat(1.0f), Mul(Max(Zero(), Negate(Z)), Splat(6.0f)));
		R = Add(Add(Horizon[0], Mul(Sky[0], Rise)), Mul(Earth[0], Fall));
		G = Add(Add(Horizon[1], Mul(Sky[1], Rise)), Mul(Earth[1], Fall));
		B = Add(Add(Horizon[2], Mul(Sky[2], Rise)), Mul(Earth[2], Fall));
	}
};

// The sky behind a row (at height PY) on every pixel from First while a whole group of lanes fits, the steps
// of RayHeight and FSkyDome::At lane for lane; returns where it stopped.
LANES_TARGET int32 BackgroundSkyLanes(int32 First, const FSkyDome& Dome, const float (&ToWorld)[4][4], float PY, const FLightRow& Row)
{
	const FDomeLanes Sky(Dome);
	float* __restrict OutR = Row.OutR;
	float* __restrict OutG = Row.OutG;
	float* __restrict OutB = Row.OutB;
	// The terms of (PX, PY, D, 1) * ToWorld that stay the same along the row, each rounded as RayHeight rounds it.
	FFloats Column[4], Height[4], Depth[2][4], Last[4];
	for (int32 C = 0; C < 4; ++C)
	{
		Column[C] = Splat(ToWorld[0][C]);
		Height[C] = Splat(PY * ToWorld[1][C]);
		Depth[0][C] = Splat(1.0f * ToWorld[2][C]);
		Depth[1][C] = Splat(0.5f * ToWorld[2][C]);
		Last[C] = Splat(ToWorld[3][C]);
	}
	const FFloats One = Splat(1.0f), Nothing = Zero();
	for (; First + Lanes <= Row.Width; First += Lanes)
	{
		const FFloats PX = Add(ToFloats(IAdd(ISplat(First), LaneIndices())), Splat(0.5f));
		FFloats P[2][3];
		for (int32 K = 0; K < 2; ++K)
		{
			const FFloats Hw = Add(Add(Add(Mul(PX, Column[3]), Height[3]), Depth[K][3]), Last[3]);
			const FFloats InvHw = Div(One, Select(NotEqual(Hw, Nothing), Hw, One));
			for (int32 C = 0; C < 3; ++C) P[K][C] = Mul(Add(Add(Add(Mul(PX, Column[C]), Height[C]), Depth[K][C]), Last[C]), InvHw);
		}
		const FFloats Dx = Sub(P[1][0], P[0][0]), Dy = Sub(P[1][1], P[0][1]), Dz = Sub(P[1][2], P[0][2]);
		const FFloats Length = Sqrt(Add(Add(Mul(Dx, Dx), Mul(Dy, Dy)), Mul(Dz, Dz)));
		FFloats R, G, B;
		Sky.At(And(Greater(Length, Nothing), Div(Dz, Length)), R, G, B);
		Store(OutR + First, R);
		Store(OutG + First, G);
		Store(OutB + First, B);
	}
	return First;
}

// A sky light over the row's pixels from First while a whole group of lanes fits, the steps of SkyLightRow's
// scalar loop lane for lane; returns where it stopped.
LANES_TARGET int32 SkyLightLanes(int32 First, const FShadingLight& Light, const FSkyDome& Dome, const FLightRow& Row, float SpecularOn)
{
	const float* const* S = Row.Rows;
	const float* __restrict NX = Row.NX;
	const float* __restrict NY = Row.NY;
	const float* __restrict NZ = Row.NZ;
	const float* __restrict VX = S[ViewX];
	const float* __restrict VY = S[ViewY];
	const float* __restrict VZ = S[ViewZ];
	const float* __restrict LitMask = S[Lit];
	const float* __restrict DR = S[DiffR];
	const float* __restrict DG = S[DiffG];
	const float* __restrict DB = S[DiffB];
	const float* __restrict SR = S[SpecR];
	const float* __restrict SG = S[SpecG];
	const float* __restrict SB = S[SpecB];
	const float* __restrict Bl = S[Blur];
	float* __restrict OutR = Row.OutR;
	float* __restrict OutG = Row.OutG;
	float* __restrict OutB = Row.OutB;
	const FFloats Lower0 = Splat(Light.Lower[0]), Lower1 = Splat(Light.Lower[1]), Lower2 = Splat(Light.Lower[2]);
	const FFloats Rise0 = Splat(Light.Color[0] - Light.Lower[0]), Rise1 = Splat(Light.Color[1] - Light.Lower[1]), Rise2 = Splat(Light.Color[2] - Light.Lower[2]);
	const FDomeLanes Sky(Dome);
	const FFloats Half = Splat(0.5f), One = Splat(1.0f), MinusOne = Splat(-1.0f), Two = Splat(2.0f);
	const FFloats Specular = Splat(SpecularOn);
	for (; First + Lanes <= Row.Width; First += Lanes)
	{
		const int32 X = First;
		const FFloats Nz = Load(NZ + X);
		const FFloats Up = Add(Mul(Nz, Half), Half), Mask = Load(LitMask + X);
		const FFloats HemiR = Mul(Add(Lower0, Mul(Rise0, Up)), Mask);
		const FFloats HemiG = Mul(Add(Lower1, Mul(Rise1, Up)), Mask);
		const FFloats HemiB = Mul(Add(Lower2, Mul(Rise2, Up)), Mask);
		const FFloats R = Add(Load(OutR + X), Mul(Load(DR + X), HemiR));
		const FFloats G = Add(Load(OutG + X), Mul(Load(DG + X), HemiG));
		const FFloats B = Add(Load(OutB + X), Mul(Load(DB + X), HemiB));
		const FFloats Vz = Load(VZ + X);
		const FFloats NdotV = Add(Add(Mul(Load(NX + X), Load(VX + X)), Mul(Load(NY + X), Load(VY + X))), Mul(Nz, Vz));
		const FFloats Z = Max(MinusOne, Min(One, Sub(Mul(Mul(Two, NdotV), Nz), Vz)));
		FFloats MirrorR, MirrorG, MirrorB;
		Sky.At(Z, MirrorR, MirrorG, MirrorB);
		const FFloats Spread = Load(Bl + X);
		Store(OutR + X, Add(R, Mul(Mul(Specular, Load(SR + X)), Add(MirrorR, Mul(Sub(HemiR, MirrorR), Spread)))));
		Store(OutG + X, Add(G, Mul(Mul(Specular, Load(SG + X)), Add(MirrorG, Mul(Sub(HemiG, MirrorG), Spread)))));
		Store(OutB + X, Add(B, Mul(Mul(Specular, Load(SB + X)), Add(MirrorB, Mul(Sub(HemiB, MirrorB), Spread)))));
	}
	return First;
}
