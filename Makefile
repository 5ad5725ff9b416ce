# make test: installs what is missing, configures, builds and runs every test through CTest.
# make demo: the same set-up, then runs the game program.
# make tsan / make asan: the sanitizer builds, with their tests.
# make fuzz-check: builds the fuzz targets and runs each over a copy of its corpus for a fixed number of inputs.
# WERROR=ON (as CI sets it) fails any of these builds on a compiler warning in the project's own code.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WERROR ?= OFF

DEBIAN_PACKAGES := build-essential cmake ninja-build python3 pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg \
	libjpeg62-turbo-dev libyuv-dev libpng-dev
# What only the benchmarks need (Mesa's software rasteriser, the scene renderer's peer).
BENCH_PACKAGES := libosmesa6-dev

.PHONY: test demo cycles deps configure build tsan asan bench fuzz fuzz-check clean

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES) $(EXTRA_PACKAGES); do \
		dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		if [ "$$(id -u)" = "0" ]; then \
			echo "Installing:$$missing"; \
			apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
		else \
			echo "Missing packages. Run:"; \
			echo "  sudo apt-get install -y$$missing"; \
			exit 1; \
		fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DZORVA_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# This machine has no NVIDIA or AMD adapter, so the demo forces the encoder for every vendor.
DEMO_SWITCHES := -level=Demo -contentfile=Platform/Programs/Game/RecordDemo.content \
	'-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:bForceHardwareAccelerationForAllVendors=True'

demo: build
	$(BUILD)/Platform/Programs/Game/Game $(DEMO_SWITCHES)

# 200 recordings one after the other in one game process, with refused starts among them; checks every file.
cycles: build
	python3 Platform/Programs/Game/Tests/GameChecks.py cycles --count=200 -- $(BUILD)/Platform/Programs/Game/Game -fps=240 -ResX=320 -ResY=180 \
		'-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:bForceHardwareAccelerationForAllVendors=True' \
		'-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:MaxLastSecondsToRecord=1e9'

tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DZORVA_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DZORVA_ASAN=ON -DCMAKE_BUILD_TYPE=Debug"

bench:
	$(MAKE) build BUILD=build-bench EXTRA_PACKAGES="$(BENCH_PACKAGES)" CMAKE_FLAGS="-DZORVA_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release"

# The libFuzzer targets (needs clang); see Fuzz/README.md for running them.
FUZZERS := FuzzLineReader FuzzFileTypes FuzzContentRunner FuzzConfig FuzzDescriptor FuzzCommandLine FuzzPaths FuzzUtf FuzzEncoderInputs
fuzz:
	$(MAKE) deps DEBIAN_PACKAGES="$(DEBIAN_PACKAGES) clang"
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZORVA_FUZZ=ON -DZORVA_ASAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DZORVA_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS)

# Each target runs over a copy of its corpus (libFuzzer adds to the folder it is given) for FUZZ_RUNS generated
# inputs from a fixed seed, so a failure repeats; a crash leaves its input as build-fuzz/<target>-crash-*.
FUZZ_RUNS ?= 20000
fuzz-check: fuzz
	@corpora=$$(mktemp -d); trap 'rm -rf "$$corpora"' EXIT; \
	for f in $(FUZZERS); do \
		cp -r Fuzz/Corpus/$${f#Fuzz} "$$corpora/$$f" || exit 1; \
		echo "$$f: $(FUZZ_RUNS) inputs"; \
		build-fuzz/Fuzz/$$f -runs=$(FUZZ_RUNS) -seed=1 -print_final_stats=1 -artifact_prefix=build-fuzz/$$f- "$$corpora/$$f" \
			> build-fuzz/$$f.log 2>&1 || { tail -n 60 build-fuzz/$$f.log; echo "$$f failed (whole log: build-fuzz/$$f.log)"; exit 1; }; \
		grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' build-fuzz/$$f.log; \
	done

clean:
	rm -rf build build-tsan build-asan build-bench build-fuzz
