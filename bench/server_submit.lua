-- wrk script: score submissions that cycle through the user keys listed in
-- the file named by the first script argument, with random genuine scores.
local keys = {}
local counter = 0

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then keys[#keys + 1] = line end
  end
  math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)"), 16) % 100000)
end

function request()
  counter = counter + 1
  local key = keys[(counter % #keys) + 1]
  local score = 9157 + 37 * math.random(0, 1000000)
  return wrk.format("GET", "/scripts/leaderboards/update.php?game=marblo&version=1.0&mode=normal" ..
    "&mode_option=none&user_key=" .. key .. "&score=" .. score .. "&extra=5")
end
