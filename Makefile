# Set-up and everyday commands; the CMake presets do the real work.
#   make demo   build, lay out what demo/ lacks and start rptprog against the virtual repeater
#   make demo-reset  lay out demo/ afresh (its memory, archives and history go)
#   make test   build and run every test
#   make package  build build/rptsuite_VERSION_ARCH.deb
#   make package-check  two packages from clean clones, compared; lintian, hardening-check
#   make fuzz   build the fuzz targets (clang) and run each FUZZ_SECONDS

PACKAGES := g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev tmux \
            libcli11-dev libtomlplusplus-dev nlohmann-json3-dev scdoc man-db dpkg-dev file clang-14 \
            libclang-rt-14-dev lintian devscripts zsh fish openssh-server openssh-client
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: all deps build test test-sanitize fuzz demo demo-reset demo-align bench package \
        package-check clean

all: build

# Installs missing Debian packages when run as root; otherwise names the one
# apt-get line to run and stops.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing || \
	      { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; }; \
	  else \
	    echo "Missing Debian packages. Run:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

demo: build
	sh data/demo-setup.sh build demo
	cd demo && ../build/rptprog

demo-reset: build
	rm -rf demo
	sh data/demo-setup.sh build demo

demo-align: build
	sh data/demo-setup.sh build demo
	cd demo && ../build/rptalign

bench: build
	sh bench/run-all.sh build

package: build
	cmake --build --preset default --target package

# Builds the last commit twice from clean clones in other folders and
# compares the packages byte for byte, then runs lintian and hardening-check.
package-check: deps
	sh packaging/package-check.sh $(JOBS)

clean:
	rm -rf build build-debug build-sanitize build-fuzz
