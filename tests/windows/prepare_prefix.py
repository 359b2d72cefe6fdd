"""Creates the build's own Wine prefix (WINEPREFIX) once, before any test
starts a Windows program: its first start takes several seconds and writes
several hundred MB, and two programs must not race to create it."""
import os
import subprocess
import sys
import time

from wine import PREFIX, wine_env

if not PREFIX:
    sys.exit("WINEPREFIX is not set")

marker = os.path.join(PREFIX, "system.reg")
if os.path.exists(marker):
    print(f"Wine prefix {PREFIX} is ready")
    sys.exit(0)

start = time.monotonic()
boot = subprocess.run(["wine", "wineboot", "--init"], env=wine_env(), stdin=subprocess.DEVNULL,
                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
# wineboot returns before the server has written the registry; wait for it.
subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=300)
print(boot.stdout.decode(errors="replace"), end="")
if boot.returncode != 0 or not os.path.exists(marker):
    sys.exit(f"creating the Wine prefix {PREFIX} failed (status {boot.returncode})")
print(f"Wine prefix {PREFIX} created in {time.monotonic() - start:.1f} s")
