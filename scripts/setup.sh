#!/usr/bin/env bash
# Debian packages needed to build and test the suite.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  g++ make cmake python3 clang-format libgtest-dev libgmock-dev libbenchmark-dev mpich libmpich-dev >/dev/null
