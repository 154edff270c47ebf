# Neither readable nor writable: the read-write open is refused.
AS_NOBODY=1
chmod 000 rotain.pgm
