-- wrk script: score submissions in which every one is a new best for its
-- user. The user keys are listed in the file named by the first script
-- argument; each wrk thread takes its own share of them (the second argument
-- is the number of threads) and sends rising scores, so no two threads
-- submit for one user. With at least a few keys per connection, a key comes
-- round again only after its previous submission has been answered.
local keys = {}
local counter = 0
local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

function init(args)
  local share = tonumber(args[2] or "1")
  local index = 0
  for line in io.lines(args[1]) do
    if #line > 0 then
      if index % share == id then keys[#keys + 1] = line end
      index = index + 1
    end
  end
end

function request()
  counter = counter + 1
  local key = keys[(counter % #keys) + 1]
  -- Above every seeded score, and higher with every request of this thread.
  local score = 9157 + 37 * (1000000 + counter)
  return wrk.format("GET", "/scripts/leaderboards/update.php?game=marblo&version=1.0&mode=normal" ..
    "&mode_option=none&user_key=" .. key .. "&score=" .. score .. "&extra=5")
end
