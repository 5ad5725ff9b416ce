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
template <bool bPoint>
LANES_TARGET int32 AccumulateLightLanes(const FShadingLight& Light, const FLightRow& Row, int32 First)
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
	for (; First + Lanes <= Row.Width; First += Lanes)
	{
		const int32 X = First;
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
		const FFloats Nx = Load(NX + X), Ny = Load(NY + X), Nz = Load(NZ + X);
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
