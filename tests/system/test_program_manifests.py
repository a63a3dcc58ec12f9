"""What each shipped program asks of Windows in its manifest, in both builds. The main program
and the player declare DPI awareness only: a manifest that names an execution level (even
asInvoker) turns Windows' file virtualisation off for a 32-bit program, and these two keep
their data in their own folder, which under Program Files only virtualisation lets them
write. The installer and the uninstaller ask for administrator rights."""
import xml.etree.ElementTree as ElementTree

import pytest

from pe_resources import BUILDS, PROGRAMS, RT_MANIFEST, PeFile, run_folder

LEVELS = {"Velmora下载器.exe": None, "player.exe": None, "installer.exe": "requireAdministrator",
          "remover.exe": "requireAdministrator"}


def elements(root, name):
    """Every element of that local name, whatever namespace the manifest gives it."""
    return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == name]


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("program", PROGRAMS)
def test_only_the_setup_programs_name_an_execution_level_and_every_program_is_dpi_aware(build, program):
    pe = PeFile(run_folder(build) / program)
    assert pe.machine == BUILDS[build]
    manifests = pe.resources(RT_MANIFEST)
    assert list(manifests) == [1], f"{program} ({build}) carries no manifest 1"
    root = ElementTree.fromstring(manifests[1])
    levels = [(e.get("level"), e.get("uiAccess")) for e in elements(root, "requestedExecutionLevel")]
    if LEVELS[program] is None:
        assert levels == [] and elements(root, "trustInfo") == [], manifests[1].decode()
    else:
        assert levels == [(LEVELS[program], "false")], manifests[1].decode()
    assert [e.text.strip() for e in elements(root, "dpiAware")] == ["true"]
