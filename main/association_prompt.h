// The one question at start whether magnet links should open the program.
#pragma once

// The association-prompt thread's body: asks unless the user was asked before or the
// association is in place.
void PromptMagnetAssociation();
