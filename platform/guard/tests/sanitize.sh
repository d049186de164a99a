#!/usr/bin/env bash
# Builds libguard, the default and the scripted plug-ins and the host tests
# with one sanitizer ("thread" or "address") into a folder of their own and
# runs the host tests there (among them the concurrent clients and servers).
# Usage: platform/guard/tests/sanitize.sh thread|address [out-folder]
set -euo pipefail
san=${1:?thread or address}
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${2:-$root/build-$san-guard}
mkdir -p "$out"
g=$root/platform/guard
d=$root/ank/kernel/modules/security/plugins/ankdefault
flags=(-fsanitize="$san" -g -O1 -fPIC -std=c++17 -I"$g" -I"$d" -I"$g/tests" -I"$root/testing")
checks=("$d/Crypto.cpp" "$d/GuardChecks.cpp" "$d/Token.cpp" "$d/UsersFile.cpp")
g++ "${flags[@]}" -shared -o "$out/libguard.so" "$g/guard_api.cpp" "$g/PluginHost.cpp" "$g/HandleTable.cpp" \
  "${checks[@]}" -lcrypto -ldl -lpthread
g++ "${flags[@]}" -shared -o "$out/libguard_fake_script.so" "$g/tests/FakePluginScript.cpp"
g++ "${flags[@]}" -shared -o "$out/sec_fake_scripted.so" "$g/tests/FakePlugin.cpp" -L"$out" -lguard_fake_script \
  -Wl,-rpath,"$out"
g++ "${flags[@]}" -shared -o "$out/sec_fake_no_entry.so" "$g/tests/NoEntryPlugin.cpp"
g++ "${flags[@]}" -shared -o "$out/sec_ank_default.so" "$d/DefaultPlugin.cpp" "${checks[@]}" -lcrypto \
  -Wl,--version-script="$d/plugin.map"
g++ "${flags[@]}" -o "$out/host_tests" "$g/tests/HostTest.cpp" "$root/testing/ScopedEnv.cpp" -L"$out" -lguard \
  -lguard_fake_script -Wl,-rpath,"$out" -lgtest -lgtest_main -lpthread
TSAN_OPTIONS=halt_on_error=1 "$out/host_tests"
