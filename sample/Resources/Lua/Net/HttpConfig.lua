-- Where the hot update finds its files: the update screen runs this file before each
-- manifest request and reads UpdateUrl ("<UpdateUrl>Android/md5files.txt" is the manifest).
-- `tools/dev run` serves the sample's update tree from a local nginx and names it in
-- QUILL_UPDATE_URL; without one the sample plays offline with its resource pack.
UpdateUrl = os.getenv("QUILL_UPDATE_URL") or ""
