// A program made from an elaboration unit has no source of its own.
