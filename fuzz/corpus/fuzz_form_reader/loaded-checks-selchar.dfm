object FuzzForm: TFuzzForm
  object Label1: TLabel
  end
  object PickChar1: TPickChar
    Modes = [pcmAddHint]
    Hint = '1 : Yes, 0 : No, Y : Yes, N : No'
    SelChar = 'z'
    BoxType = pctYesNo
    SelectStr = 'Y : Yes, N : No, y : yes'
    OnClick = PickCharClick
  end
  object PickChar2: TPickChar
    SelChar = #255
    SelectStr = '7 : seven'
    OnClick = PickCharClick
  end
end
