# make run: install what is missing, build in Release, install into $(APPDIR) and start the program there.
# make test: the same set-up, then build everything and run the tests.
APPDIR ?= $(HOME)/Quorvel
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build configure deps

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorvel
	mkdir -p "$(APPDIR)"
	cp $(BUILD)/quorvel "$(APPDIR)/quorvel"
	cd "$(APPDIR)" && ./quorvel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
