"""Control cards that the package writes and reads itself."""
