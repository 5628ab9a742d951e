object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    OnKeyDown = PickCharClick
  end
end
